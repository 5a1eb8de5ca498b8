# The data of the Japanese and Chinese text entry forms: kana keys with their marked forms and
# the pinyin index, derived at build time from Debian's unicode-data by our generator.

set(ORVA_UNICODE_DIR /usr/share/unicode CACHE PATH "Folder of Debian's unicode-data files")
set(ORVA_UNICODE_FILES)
foreach(file UnicodeData.txt Unihan_Readings.txt.bz2 Unihan_OtherMappings.txt.bz2)
  if(NOT EXISTS ${ORVA_UNICODE_DIR}/${file})
    message(FATAL_ERROR "${ORVA_UNICODE_DIR}/${file} not found: install the Debian package unicode-data (./deps.sh)")
  endif()
  list(APPEND ORVA_UNICODE_FILES ${ORVA_UNICODE_DIR}/${file})
endforeach()

set(ORVA_CJK_TABLES_CPP ${ORVA_GEN_DIR}/cjk_tables.cpp)
add_custom_command(
  OUTPUT ${ORVA_CJK_TABLES_CPP}
  COMMAND ${ORVA_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tools/gen_cjk_tables.py ${ORVA_UNICODE_DIR}
          ${ORVA_CJK_TABLES_CPP}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_cjk_tables.py ${ORVA_UNICODE_FILES}
  COMMENT "Deriving the kana and pinyin tables from unicode-data"
  VERBATIM)
target_sources(firmware PRIVATE ${ORVA_CJK_TABLES_CPP})
