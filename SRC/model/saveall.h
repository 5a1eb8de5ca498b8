#pragma once
// Persistence services several screens share: saving the current model, the
// configuration and the processor identification file at once, switching the
// transmitter off, looking for update and backup files, and the model list
// behind the model selection (a placeholder here: ./Model is not listed).

#include <cstdint>

#include "runtime/json.h"
#include "runtime/resultcode.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

// ---- save-all and turning off -------------------------------------------------------

// Saves a copy of the current model, then the configuration, then brings
// ./.MCU_ID up to date, stopping at the first failure; a failure is shown as
// UI message 313 + code for 3 s and returned.
ResultCode saveAll();
// The first step of saveAll: a copy of the current model written (forced) to its file, whose name
// then comes back into the current model and the configuration; nothing is written for a model
// that was never loaded. The save's ResultCode; nothing is shown.
ResultCode saveCurrentModel();
// Loads the model file the configuration names into a temporary model and, on success, makes it
// the current model in one model access: bound, the transmitter asked to rebind, the receiver
// power switch checked. 0, or the load's ResultCode (the current model is then unchanged).
int loadCurrentModel();
// Off-line, then the power-off request (the turn-off bit, which every modal
// loop obeys).
void TurnOff();
// Switches off as the transmitter does when it must: the Lua apps' backup dropped, everything
// saved unless the transmitter is locked, then TurnOff. For a flat battery and for the desktop's
// request to end the program. The saves' ResultCode (0 when the lock kept them from running).
ResultCode saveAllAndTurnOff();

// ---- the processor identification file ./.MCU_ID ---------------------------------------

// One inner processor: versions and serial number halves, as the radio's
// processors report them. Nothing on the desktop fills the table.
struct McuIdRecord {
    uint16_t hardware;
    uint16_t bootloader;
    uint16_t serialLow;
    uint16_t serialHigh;
    uint16_t software;
};
constexpr int MCU_ID_COUNT = 11;
extern McuIdRecord mcuIdRecords[MCU_ID_COUNT];
// Processor names by record index (index 9 has none) and the file's line
// order, ended by 255.
extern const char* const MCU_ID_STR[MCU_ID_COUNT];
extern const uint8_t MCU_ID_ORDER[11];
constexpr const char* MCU_ID_FILE = "./.MCU_ID";

// Leaves a file that already holds the expected lines alone and writes it
// anew otherwise: 0, or the failing step's code (5 cannot open, 1 no
// buffer, 6 a read failed, 2 a write, close or rename failed).
ResultCode updateMcuIdFile();

// ---- update and backup files ------------------------------------------------------------

// The transmitter's "/" is the user-data folder: the update files are looked
// for in its ./Update folder.
bool isUpdateFile1();     // "./Update/ta24ii.bin"
bool isUpdateFile2();     // "./Update/tb24ii.bin"
bool isUpdateFileTB14();  // "./Update/tb14ii.bin" or "./Update/ta14ii.bin"
bool isBackupFile();      // "./Backup.jsn"

// ---- the model list -----------------------------------------------------------------------

struct ModelListItem {
    uint32_t receiverId = 0;
    String name;
    int32_t modelType = 1;  // 1..4
    // In ./Model; the first four characters are the list position and stay
    // with it when entries are swapped.
    char fileName[15] = {};
    uint16_t number = 0;    // 1-based list number, 0 = empty item
    uint16_t fileDate = 0;  // FAT date of the file; moves with the entry
    String description;
};

// One page of the model list (at most 20 entries from list index `first` on)
// as a new Vector the caller owns; *total gets the number of models, *before
// and *after the entries just before and after the page (number 0 when none).
// The desktop lists 123 placeholder models with no neighbours.
Vector<ModelListItem>* getModels(int first, int* total, ModelListItem* before, ModelListItem* after,
                                 bool option);
// Exchanges two entries, keeping each list position's prefix, number and
// description; a swapped current model is followed by the configuration.
// No file is renamed on the desktop. 0, or a ResultCode.
int swapModels(ModelListItem& a, ModelListItem& b);
// Deletes nothing on the desktop. 0, or a ResultCode.
int deleteModel(const char* fileName);

// Where the three calls above go: the placeholders unless another list is set
// (tests supply their own lists and failures through it).
class ModelListSource {
public:
    virtual ~ModelListSource() = default;
    virtual Vector<ModelListItem>* getModels(int first, int* total, ModelListItem* before,
                                             ModelListItem* after, bool option)
        = 0;
    virtual int swapModels(ModelListItem& a, ModelListItem& b) = 0;
    virtual int deleteModel(const char* fileName) = 0;
};
// Not owned; null puts the placeholders back.
void setModelListSource(ModelListSource* source);

// Select callback that fills the ModelListItem `item` from a model file's
// "Global" section and then stops the parse (6).
bool parseModelsCallback(JsonValue* value, JsonError* result, void* item);
