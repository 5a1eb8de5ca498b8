# Build-time resources of the firmware: the embedded font faces, the icon face and the
# built-in pictures. Nothing here is committed in generated form: the faces come from
# installed Debian packages, the icon face and the pictures from our own scripts.

set(ORVA_GEN_DIR ${CMAKE_BINARY_DIR}/generated/resources)
file(MAKE_DIRECTORY ${ORVA_GEN_DIR})

# The distribution's interpreter: python3-fontforge is installed for it only.
find_program(ORVA_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ORVA_SYSTEM_PYTHON)
  find_program(ORVA_SYSTEM_PYTHON NAMES python3 REQUIRED)
endif()

set(ORVA_BIN2CPP ${CMAKE_SOURCE_DIR}/resources/fonts/bin2cpp.py)

# Installed faces standing in for the firmware's embedded ones.
function(orva_find_font var file package)
  find_file(${var} ${file}
    PATHS /usr/share/fonts/truetype/roboto/unhinted /usr/share/fonts/truetype/noto
          /usr/share/fonts/truetype/wqy /usr/share/fonts/opentype/noto
    NO_DEFAULT_PATH)
  if(NOT ${var})
    message(FATAL_ERROR "${file} not found: install the Debian package ${package} (./deps.sh)")
  endif()
endfunction()

orva_find_font(ORVA_FONT_ROBOTO_REGULAR RobotoCondensed-Regular.ttf fonts-roboto-unhinted)
orva_find_font(ORVA_FONT_ROBOTO_BOLD RobotoCondensed-Bold.ttf fonts-roboto-unhinted)
orva_find_font(ORVA_FONT_SYMBOLS NotoSansSymbols2-Regular.ttf fonts-noto-core)
# One CJK face (hanzi and kana) stands in for both the regular and the bold CJK name.
orva_find_font(ORVA_FONT_CJK wqy-microhei.ttc fonts-wqy-microhei)

# --- the icon face ---------------------------------------------------------------------
set(ORVA_ICON_FONT ${ORVA_GEN_DIR}/TATBIcons.ttf)
add_custom_command(
  OUTPUT ${ORVA_ICON_FONT}
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
          ${ORVA_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/resources/fonts/make_icon_font.py ${ORVA_ICON_FONT}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/fonts/make_icon_font.py
  COMMENT "Drawing the icon face TATBIcons"
  VERBATIM)

# --- faces as byte arrays, one source each so a change recompiles only its own --------
function(orva_embed out namespace)
  set(specs)
  set(deps)
  foreach(pair ${ARGN})
    list(APPEND specs ${pair})
    string(REGEX REPLACE "^[^=]*=" "" path ${pair})
    if(NOT path MATCHES "^@")
      list(APPEND deps ${path})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${ORVA_GEN_DIR}/${out}
    COMMAND ${ORVA_SYSTEM_PYTHON} ${ORVA_BIN2CPP} ${ORVA_GEN_DIR}/${out} ${namespace} ${specs}
    DEPENDS ${ORVA_BIN2CPP} ${deps}
    COMMENT "Embedding ${out}"
    VERBATIM)
  target_sources(firmware PRIVATE ${ORVA_GEN_DIR}/${out})
endfunction()

orva_embed(font_roboto_regular.cpp - bin2c_RobotoCondensed_Regular_ttf=${ORVA_FONT_ROBOTO_REGULAR})
orva_embed(font_roboto_bold.cpp - bin2c_RobotoCondensed_Bold_ttf=${ORVA_FONT_ROBOTO_BOLD})
orva_embed(font_symbols.cpp - bin2c_NotoSansSymbols2_Regular_ttf=${ORVA_FONT_SYMBOLS})
orva_embed(font_cjk.cpp - bin2c_Alibaba_PuHuiTi_Regular_ttf=${ORVA_FONT_CJK}
           bin2c_Alibaba_PuHuiTi_Bold_ttf=@bin2c_Alibaba_PuHuiTi_Regular_ttf)
orva_embed(font_icons.cpp EmbeddedFonts __TATB_ttf=${ORVA_ICON_FONT})
# The HTML viewer's master style sheet: our own (the engine's Debian package ships none).
orva_embed(html_master_css.cpp - html_master_css=${CMAKE_SOURCE_DIR}/resources/html/master.css)

# --- built-in pictures -------------------------------------------------------------------
set(ORVA_IMAGES_CPP ${ORVA_GEN_DIR}/images_data.cpp)
add_custom_command(
  OUTPUT ${ORVA_IMAGES_CPP}
  COMMAND ${ORVA_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/resources/images/make_images.py
          ${CMAKE_SOURCE_DIR}/resources/images/images.tsv ${ORVA_IMAGES_CPP}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/images/make_images.py
          ${CMAKE_SOURCE_DIR}/resources/images/draw.py
          ${CMAKE_SOURCE_DIR}/resources/images/art_small.py
          ${CMAKE_SOURCE_DIR}/resources/images/art_menu.py
          ${CMAKE_SOURCE_DIR}/resources/images/images.tsv ${ORVA_BIN2CPP}
  COMMENT "Drawing the built-in pictures"
  VERBATIM)
target_sources(firmware PRIVATE ${ORVA_IMAGES_CPP})
