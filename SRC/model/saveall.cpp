#include "model/saveall.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "gui/form.h"
#include "model/config.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/resultcode.h"
#include "runtime/safesave.h"
#include "runtime/statusline.h"

McuIdRecord mcuIdRecords[MCU_ID_COUNT] = {};
const char* const MCU_ID_STR[MCU_ID_COUNT]
    = {"SWR", "SWL", "TXP", "TXS", "PWR", "GUI", "COM", "TXB", "ZTF", "", "ESP"};
const uint8_t MCU_ID_ORDER[11] = {5, 6, 2, 3, 7, 0, 1, 4, 8, 10, 255};

namespace {

constexpr int STATUS_SECONDS = 3;
constexpr int MCU_ID_READ = 512;  // bytes of the old file compared
// FAT attributes read-only, hidden and system; fileChmod ignores them here.
constexpr uint8_t MCU_ID_ATTRIBUTES = 0x07;
constexpr uint8_t ATTRIBUTE_READ_ONLY = 0x01;

constexpr int MODEL_LIST_TOTAL = 123;
constexpr uint16_t MODEL_PAGE = 20;

// The expected file: one line per processor in MCU_ID_ORDER; its length.
int buildMcuIdText(char* out, int size)
{
    int length = 0;
    for (int i = 0; MCU_ID_ORDER[i] != 255; i++) {
        const McuIdRecord& r = mcuIdRecords[MCU_ID_ORDER[i]];
        const int n = std::snprintf(out + length, static_cast<size_t>(size - length),
                                    "%s %05u:%05u HW=%04X BL=%04X SW=%04X\n", MCU_ID_STR[MCU_ID_ORDER[i]],
                                    unsigned(r.serialLow), unsigned(r.serialHigh), unsigned(r.hardware),
                                    unsigned(r.bootloader), unsigned(r.software));
        if (n < 0 || n >= size - length)
            break;
        length += n;
    }
    return length;
}

struct FreeBuffer {
    void operator()(void* p) const { fwFree(p); }
};

}  // namespace

// ---- save-all and turning off -------------------------------------------------------

ResultCode saveCurrentModel()
{
    // A copy of the data taken under the model access is saved outside it. The copy applies
    // nothing: the running transmitter keeps its devices, trainer mode, timers and log.
    Model::startEditing();
    std::unique_ptr<Model> copy = std::make_unique<Model>(config.model);
    config.model.finishEditing(false);
    const ResultCode r = copy->save(true);
    if (copy->runState != 0) {
        copyTextSlot(config.model.filename, copy->filename);
        config.setModelFile(copy->filename);
    }
    return r;
}

ResultCode saveAll()
{
    const bool loaded = config.model.runState != 0;
    ResultCode r = saveCurrentModel();
    if (!loaded) {
        // No model was loaded (its file was missing or broken), so none was written: the
        // configuration keeps naming the file, and a repaired file loads at the next start.
        char kept[sizeof config.modelFile];
        copyTextSlot(kept, config.modelFile);
        config.setModelFile(kept);  // the configuration is still written, as on every save-all
    }
    // Never a configuration that names a model file that was not written.
    if (r == 0)
        r = config.save();
    if (r == 0)
        r = updateMcuIdFile();
    if (r != 0)
        StatusLine::setStatusMessage(Locale::get(resultMessage(r)), STATUS_SECONDS);
    return r;
}

int loadCurrentModel()
{
    std::unique_ptr<Model> loaded = std::make_unique<Model>(short(config.channelCount));
    const int result = loaded->load(config.modelFile, false);
    if (result != 0)
        return result;
    Model::startEditing();
    Model& model = config.model;
    model = *loaded;
    model.bind();
    config.setRebindTX();
    model.checkRCSwitchStatus();
    model.finishEditing(false);
    return 0;
}

void TurnOff()
{
    config.setOnline(false);
    config.setTurnOff();  // the turn-off bit, set atomically
}

ResultCode saveAllAndTurnOff()
{
    ResultCode r = 0;
    if (!config.isLocked()) {
        Form::disableLuaBackup();
        r = saveAll();
    }
    TurnOff();
    return r;
}

// ---- the processor identification file --------------------------------------------------

ResultCode updateMcuIdFile()
{
    char expected[MCU_ID_COUNT * 48];
    const int length = buildMcuIdText(expected, sizeof expected);

    FileFolder info;
    if (fileInfo(MCU_ID_FILE, &info)) {
        FILE* f = nullptr;
        int r = openFileRead(MCU_ID_FILE, &f);
        if (r != 0)
            return r;
        std::unique_ptr<char, FreeBuffer> buffer(static_cast<char*>(fwMalloc(MCU_ID_READ)));
        if (!buffer) {
            closeFile(&f);
            return 1;
        }
        int count = 0;
        r = readFile(buffer.get(), MCU_ID_READ, &f, &count);
        closeFile(&f);
        if (r != 0)
            return r;
        // Only the bytes read count: a shorter file misses lines. Text after
        // the expected lines is left alone.
        if (count >= length && std::memcmp(buffer.get(), expected, length) == 0) {
            if ((info.attributes & MCU_ID_ATTRIBUTES) != MCU_ID_ATTRIBUTES)
                fileChmod(MCU_ID_FILE, MCU_ID_ATTRIBUTES);
            return 0;
        }
        fileChmod(MCU_ID_FILE, static_cast<uint8_t>(info.attributes & ~ATTRIBUTE_READ_ONLY));
    }
    const int r = saveFileSafely(MCU_ID_FILE, expected, length);
    if (r != 0)
        return r;
    fileChmod(MCU_ID_FILE, MCU_ID_ATTRIBUTES);
    return 0;
}

// ---- update and backup files ------------------------------------------------------------

namespace {

bool canOpen(const char* path)
{
    FILE* f = nullptr;
    if (openFileRead(path, &f) != 0)
        return false;
    closeFile(&f);
    return true;
}

}  // namespace

bool isUpdateFile1()
{
    return canOpen("./Update/ta24ii.bin");
}

bool isUpdateFile2()
{
    return canOpen("./Update/tb24ii.bin");
}

bool isUpdateFileTB14()
{
    return canOpen("./Update/tb14ii.bin") || canOpen("./Update/ta14ii.bin");
}

bool isBackupFile()
{
    return canOpen("./Backup.jsn");
}

// ---- the model list -----------------------------------------------------------------------

namespace {

// The desktop has no list of its own: numbered placeholders, nothing moves.
class PlaceholderModelList final : public ModelListSource {
public:
    Vector<ModelListItem>* getModels(int first, int* total, ModelListItem* before, ModelListItem* after,
                                     bool option) override;
    int swapModels(ModelListItem& a, ModelListItem& b) override;
    int deleteModel(const char*) override { return 0; }
};

PlaceholderModelList placeholderModelList;
ModelListSource* modelListSource = &placeholderModelList;

Vector<ModelListItem>* PlaceholderModelList::getModels(int first, int* total, ModelListItem* before,
                                                       ModelListItem* after, bool)
{
    if (total)
        *total = MODEL_LIST_TOTAL;
    // No page here has neighbours to swap with.
    if (before)
        *before = ModelListItem();
    if (after)
        *after = ModelListItem();
    auto* list = new Vector<ModelListItem>(MODEL_PAGE);
    const int start = first < 0 ? 0 : first;
    for (int i = start; i < start + MODEL_PAGE && i < MODEL_LIST_TOTAL; i++) {
        ModelListItem item;
        item.name = "Model ";
        item.name.int2string(i, 0, 0, 0, false);
        item.modelType = i % 4 + 1;
        item.description = item.name;
        item.description.append(": Description");
        item.number = static_cast<uint16_t>(i + 1);
        list->append(item);
    }
    return list;
}

int PlaceholderModelList::swapModels(ModelListItem& a, ModelListItem& b)
{
    // A list source may fill all 15 bytes: the names stay bounded.
    a.fileName[sizeof a.fileName - 1] = '\0';
    b.fileName[sizeof b.fileName - 1] = '\0';
    const bool aCurrent = config.modelFile[0] && std::strcmp(a.fileName, config.modelFile) == 0;
    const bool bCurrent = config.modelFile[0] && std::strcmp(b.fileName, config.modelFile) == 0;

    std::swap(a.receiverId, b.receiverId);
    String name(a.name);
    a.name = b.name;
    b.name = name;
    std::swap(a.modelType, b.modelType);
    std::swap(a.fileDate, b.fileDate);
    // The first four characters are the list position and stay.
    char rest[sizeof a.fileName];
    std::memcpy(rest, a.fileName + 4, sizeof a.fileName - 4);
    std::memcpy(a.fileName + 4, b.fileName + 4, sizeof a.fileName - 4);
    std::memcpy(b.fileName + 4, rest, sizeof a.fileName - 4);

    // The current model now lives under the other entry's name.
    const char* moved = aCurrent ? b.fileName : bCurrent ? a.fileName : nullptr;
    if (moved) {
        config.setModelFile(moved);
        copyTextSlot(config.model.filename, config.modelFile);
    }
    return 0;
}

}  // namespace

void setModelListSource(ModelListSource* source)
{
    modelListSource = source ? source : &placeholderModelList;
}

Vector<ModelListItem>* getModels(int first, int* total, ModelListItem* before, ModelListItem* after,
                                 bool option)
{
    return modelListSource->getModels(first, total, before, after, option);
}

int swapModels(ModelListItem& a, ModelListItem& b)
{
    return modelListSource->swapModels(a, b);
}

int deleteModel(const char* fileName)
{
    return modelListSource->deleteModel(fileName);
}

bool parseModelsCallback(JsonValue* value, JsonError* result, void* user)
{
    Vector<JsonKeyValue*>* o = value && value->kind == JSON_OBJECT ? value->getObject() : nullptr;
    if (!o)
        return true;
    const String* type = Json::findString("Type", o);
    if (!type)
        return true;
    const char* global = "global";
    for (int i = 0;; i++) {
        char c = type->text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != global[i])
            return false;  // another section: not needed
        if (c == '\0')
            break;
    }
    ModelListItem* item = static_cast<ModelListItem*>(user);
    if (item) {
        if (const int* id = Json::findInt("Receiver-ID", o))
            item->receiverId = static_cast<uint32_t>(*id);
        if (const int* t = Json::findInt("Model-Type", o)) {
            int v = *t;
            checkLimits(&v, 1, 4);
            item->modelType = v;
        }
        if (const String* name = Json::findString("Name", o))
            item->name = *name;
        if (const String* desc = Json::findString("Desc", o))
            item->description = *desc;
    }
    *result = JSON_ERR_STOPPED;
    return false;
}
