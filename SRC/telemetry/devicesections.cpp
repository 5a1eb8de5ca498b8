// The sections of a device description and the records kept of them: parameters, commands,
// value lists, hidden rules and the items of one page.

#include <cstring>

#include "runtime/utils.h"
#include "telemetry/devicesettings.h"

namespace {

using Section = Vector<JsonKeyValue*>;

// The low limit is tested first, so low must not exceed high. With 0 and 10 as limits, 12 gives
// 10, -3 gives 0 and 7 stays 7.
int clampTo(int v, int low, int high)
{
    return v < low ? low : v > high ? high : v;
}

int intOr(const char* key, Section* o, int otherwise)
{
    const int* v = Json::findInt(key, o);
    return v ? *v : otherwise;
}

// A flag key: set when present and not 0.
bool flagSet(const char* key, Section* o)
{
    return intOr(key, o, 0) != 0;
}

// The common start of the device sections: 0 to read the entries of `data`, -1 to skip the
// section, or the error that ends the load.
int beginSection(DeviceSettings* s, Section* section, uint8_t doneBit, Vector<JsonValue*>** data)
{
    // Tested before checkDevice, so a skipped section cannot change the title. loadAllSettings
    // sets the bits for parameters and hidden rules before its second pass, and those sections end
    // here then. readSection does not set the bit itself, so several sections of one type in the
    // same pass are still read.
    if (s->loadState & doneBit)
        return -1;
    const int r = DeviceSettings::checkDevice(s, section, false);
    // 6 means the section is for other hardware, another protocol or another language. That is
    // normal in a shared file, so it becomes a skip and not an error.
    if (r == 6)
        return -1;
    if (r != 0)
        return r;
    *data = Json::findArray("Data", section);
    return *data ? 0 : JSON_ERR_SYNTAX;
}

// Letters may come in any order and case, because OR with 0x20 turns 'R' (0x52) into 'r' (0x72).
// "RWF" gives readable, writable and float with kind 0. Unknown letters are ignored.
uint8_t accessFlags(const char* letters, uint8_t* kind)
{
    uint8_t flags = 0;
    *kind = 0;
    for (const char* p = letters; *p; p++) {
        switch (*p | 0x20) {
        case 'r':
            flags |= PARAM_READABLE;
            break;
        case 'w':
            flags |= PARAM_WRITABLE;
            break;
        case 'c':
            flags |= PARAM_C;
            break;
        case 'f':
            flags |= PARAM_FLOAT;
            break;
        case 'b':
            *kind |= PARAM_KIND_B;
            break;
        case 'd':
            *kind |= PARAM_KIND_D;
            break;
        default:
            break;
        }
    }
    return flags;
}

// ---- page items

struct ItemType {
    const char* name;
    int32_t number;
};

// Names are compared without regard to case. "load" has no row because readPageItem handles it
// before a type number is looked up.
const ItemType ITEM_TYPES[] = {
    {"openRow", ITEM_OPEN_ROW}, {"label", ITEM_LABEL},     {"link", ITEM_LINK},       {"list", ITEM_LIST},
    {"int", ITEM_INT},          {"channel", ITEM_CHANNEL}, {"command", ITEM_COMMAND}, {"button", ITEM_BUTTON},
    {"time", ITEM_TIME},        {"date", ITEM_DATE},       {"input", ITEM_INPUT},     {"hidden", ITEM_HIDDEN},
    {"bitmap", ITEM_BITMAP},    {"chart", ITEM_CHART},     {"text", ITEM_TEXT},
};

int32_t itemTypeNumber(const char* name)
{
    for (const ItemType& t : ITEM_TYPES)
        if (asciiCaseCompare(name, t.name) == 0)
            return t.number;
    return 0;
}

// Align in bit 0 and the low 7 bits of "wizard" (127 without one) above it.
uint8_t alignAndWizard(Section* o)
{
    // The shift binds tighter than the OR. Align 1 with wizard 3 gives 1 | 6 = 7, and neither key
    // gives 127 << 1 = 254. The mask keeps the result within one byte, and GuiParam::wizard()
    // shifts it back.
    return uint8_t((flagSet("align", o) ? 1 : 0) | (intOr("wizard", o, 127) & 0x7F) << 1);
}

uint8_t decimalsOf(Section* o)
{
    return uint8_t(clampTo(intOr("decimals", o, 0), 0, 10));
}

// The fields of the item's type into its data bytes; 4 when a required key is missing.
int packItem(GuiParam& g, Section* o)
{
    // Looked up once for the types that need it. It may be null here, so a case has to test it
    // before using it.
    const int* paramId = Json::findInt("paramId", o);
    switch (g.itemType) {
    case ITEM_OPEN_ROW: {
        const int* items = Json::findInt("items", o);
        if (!items)
            return JSON_ERR_SYNTAX;
        g.put8(0, uint32_t(clampTo(*items, 0, 4)));
        return 0;
    }
    case ITEM_LABEL:
        g.put8(0, flagSet("align", o));
        g.put8(1, flagSet("dynamic", o));
        return 0;
    case ITEM_LINK: {
        const int* page = Json::findInt("page", o);
        if (!page)
            return JSON_ERR_SYNTAX;
        // A page outside 0 to 255 becomes 255 instead of being cut to its low byte, which would
        // turn 256 into page 0.
        g.put8(0, *page < 0 || *page > 255 ? 255u : uint32_t(*page));
        g.put8(1, alignAndWizard(o));
        const String* file = Json::findString("file", o);
        // The extra byte copies the terminating zero, which file() relies on when it returns these
        // bytes as a C string. A longer name is not copied, and the item is still accepted.
        if (file && file->length <= GuiParam::LINK_FILE_LENGTH)
            std::memcpy(&g.data[2], file->text, file->length + 1u);
        return 0;
    }
    case ITEM_LIST: {
        const int* listId = Json::findInt("listId", o);
        // listId may be missing only for an item whose meaning is "channel". This reads g.meaning,
        // so readCommonKeys must have run before packItem.
        if (!paramId || (!listId && g.meaning != MEANING_CHANNEL))
            return JSON_ERR_SYNTAX;
        g.put16(0, uint32_t(*paramId));
        g.put16(2, listId ? uint32_t(*listId) : 0u);
        // Bit 0 is dispAll and bit 1 is confirm, so both together give 3. flags() returns this
        // byte.
        g.put8(4, (flagSet("dispAll", o) ? 1 : 0) | (flagSet("confirm", o) ? 2 : 0));
        return 0;
    }
    case ITEM_INT: {
        const int* min = Json::findInt("min", o);
        const int* max = Json::findInt("max", o);
        if (!paramId || !min || !max)
            return JSON_ERR_SYNTAX;
        // The layout is the parameter in bytes 0-1, the minimum in 2-5, the maximum in 6-9,
        // decimals in 10 and the icon flag in 11. The getters repeat these offsets, so a change
        // here must be made there too.
        g.put16(0, uint32_t(*paramId));
        g.put32(2, *min);
        g.put32(6, *max);
        g.put8(10, decimalsOf(o));
        g.put8(11, flagSet("icon", o));
        return 0;
    }
    case ITEM_CHANNEL:
        if (!paramId)
            return JSON_ERR_SYNTAX;
        g.put16(0, uint32_t(*paramId));
        g.put16(2, uint32_t(intOr("valueId", o, 0)));
        g.put8(4, uint32_t(intOr("prop", o, 1)));
        return 0;
    case ITEM_COMMAND: {
        const int* commandId = Json::findInt("commandId", o);
        const int* value = Json::findInt("value", o);
        if (!commandId || !value)
            return JSON_ERR_SYNTAX;
        g.put16(0, uint32_t(*commandId));
        g.put32(2, *value);
        g.put8(6, alignAndWizard(o));
        g.put8(7, uint32_t(intOr("page", o, 0)));
        return 0;
    }
    case ITEM_BUTTON:
        if (!paramId)
            return JSON_ERR_SYNTAX;
        g.put16(0, uint32_t(*paramId));
        // Without "bitNo" the byte is 255, which keeps a missing key apart from bit 0.
        g.put8(2, uint32_t(intOr("bitNo", o, 255)));
        return 0;
    case ITEM_TIME:
        if (!paramId)
            return JSON_ERR_SYNTAX;
        g.put16(0, uint32_t(*paramId));
        // This flag is on by default: a missing "hour" gives 1, and an explicit 0 clears it.
        g.put8(2, intOr("hour", o, 1) != 0);
        g.put8(3, decimalsOf(o));
        g.put8(4, flagSet("align", o));
        return 0;
    case ITEM_DATE:
        if (!paramId)
            return JSON_ERR_SYNTAX;
        g.put16(0, uint32_t(*paramId));
        g.put8(2, flagSet("align", o));
        return 0;
    case ITEM_INPUT: {
        const int* commandId = Json::findInt("commandId", o);
        if (!commandId)
            return JSON_ERR_SYNTAX;
        g.put16(0, uint32_t(*commandId));
        return 0;
    }
    case ITEM_HIDDEN:
        if (!paramId)
            return JSON_ERR_SYNTAX;
        g.put16(0, uint32_t(*paramId));
        return 0;
    case ITEM_BITMAP:
        // Stored as a number here, while a label reduces the same key to 0 or 1. align() returns
        // byte 0 for both types.
        g.put8(0, uint32_t(intOr("align", o, 0)));
        g.put8(1, uint32_t(intOr("ext", o, 0)));
        return 0;
    case ITEM_CHART:
    case ITEM_TEXT: {
        const int* values = Json::findInt("values", o);
        if (!paramId || !values)
            return JSON_ERR_SYNTAX;
        g.put16(0, uint32_t(*paramId));
        g.put8(2, uint32_t(*values));
        // Chart and text share bytes 0 to 2, and the rest belongs to the chart. Its limits have 16
        // bits each, unlike the 32 of an int item, so they must fit int16_t: -100 is stored as
        // 0xFF9C, and minimum() makes it -100 again.
        if (g.itemType == ITEM_CHART) {
            g.put16(3, uint32_t(intOr("min", o, 0)));
            g.put16(5, uint32_t(intOr("max", o, 0)));
            g.put8(7, decimalsOf(o));
            g.put8(8, 0);
        }
        return 0;
    }
    default:
        // The non-zero result passes through readPageItem and readEntries, so one unknown type
        // stops the load instead of leaving a gap in the page.
        return 1;  // not a type this system knows
    }
}

// The keys every item may have.
void readCommonKeys(GuiParam& g, Section* o)
{
    if (const String* text = Json::findString("text", o))
        g.text.assign(*text);
    if (const String* showIf = Json::findString("show-if", o))
        g.showIf.assign(*showIf);
    g.paramGroup = uint8_t(clampTo(intOr("paramGroup", o, 0), 0, 255));
    g.font = Font::getFont(uint8_t(clampTo(intOr("font", o, 0), 0, 4)));
    g.width = uint8_t(clampTo(intOr("width", o, 0), 0, 255));
    g.height = uint8_t(clampTo(intOr("height", o, 0), 0, 255));
    g.refresh = int16_t(uint16_t(intOr("refresh", o, 0)));
    // Stricter than flagSet: 1 makes the item read-only, while 2 does not.
    g.readOnly = intOr("rd-only", o, 0) == 1;
    static const char* const meanings[] = {"channel", "fs-val", "reset"};
    // The number is the position in the array plus one, so "fs-val" gives 2. The order of the
    // names must therefore stay in step with the MEANING_ constants. An unknown word leaves
    // MEANING_NONE.
    g.meaning = MEANING_NONE;
    if (const String* meaning = Json::findString("meaning", o))
        for (int i = 0; i < 3; i++)
            if (asciiCaseCompare(meaning->text, meanings[i]) == 0)
                g.meaning = i + 1;
}

// A "load" entry: the named parameters are read again from the device.
void markForReading(DeviceSettings* s, Section* o)
{
    // The key may hold one number or an array of them, so both forms are looked up.
    const int* one = Json::findInt("paramId", o);
    Vector<JsonValue*>* many = Json::findArray("paramId", o);
    // Scans the whole table because paramIndex is rebuilt only after the file has been read. An id
    // not yet in params is passed over, so in a full load the parameters have to come before the
    // page that names them.
    auto mark = [s](int id) {
        for (unsigned i = 0; i < s->params.count; i++) {
            DevParam& p = s->params.data[i];
            if (p.paramId == id) {
                // The parameter becomes readable even if its "spec" had no 'r'. Clearing the valid
                // and changed bits keeps the old value from passing as current while the new read
                // is pending.
                p.flags |= PARAM_READABLE | PARAM_READ_REQUESTED;
                p.flags &= uint8_t(~(PARAM_VALID | PARAM_CHANGED));
            }
        }
    };
    if (one)
        mark(*one);
    // An element that is not a number is skipped and the loop goes on, unlike the list and rule
    // readers, which stop at the first one.
    for (int i = 0; many && i < many->count; i++)
        if (const int* id = Json::findInt(i, many))
            mark(*id);
}

}  // namespace

// ---- GuiParam ----------------------------------------------------------------------------------

GuiParam::GuiParam(const GuiParam& o)
    : text(o.text), showIf(o.showIf), paramGroup(o.paramGroup), width(o.width), height(o.height),
      font(o.font), meaning(o.meaning), refresh(o.refresh), refreshTimer(0), itemType(o.itemType),
      readOnly(o.readOnly)
{
    // The whole block is copied whatever the type, since itemType alone decides how the bytes are
    // read. The refresh timer is not taken over: a copy starts at 0.
    std::memcpy(data, o.data, sizeof data);
}

// Keeps the low 16 bits in the machine's own byte order. memcpy is needed because offsets can be
// odd, such as 3 and 5 for chart limits, where a direct uint16_t access could be misaligned.
void GuiParam::put16(int offset, uint32_t v)
{
    const uint16_t x = uint16_t(v);
    std::memcpy(&data[offset], &x, sizeof x);
}

void GuiParam::put32(int offset, int32_t v)
{
    std::memcpy(&data[offset], &v, sizeof v);
}

uint16_t GuiParam::get16(int offset) const
{
    uint16_t x;
    std::memcpy(&x, &data[offset], sizeof x);
    return x;
}

int32_t GuiParam::get32(int offset) const
{
    int32_t x;
    std::memcpy(&x, &data[offset], sizeof x);
    return x;
}

// These types keep a parameter id in bytes 0-1. Command and input items keep a command id in the
// same place, so they give 0 here and answer through commandId(). A new type with a parameter must
// be added to this list.
uint16_t GuiParam::paramId() const
{
    switch (itemType) {
    case ITEM_LIST:
    case ITEM_INT:
    case ITEM_CHANNEL:
    case ITEM_BUTTON:
    case ITEM_TIME:
    case ITEM_DATE:
    case ITEM_HIDDEN:
    case ITEM_CHART:
    case ITEM_TEXT:
        return get16(0);
    default:
        return 0;
    }
}

uint16_t GuiParam::commandId() const
{
    return itemType == ITEM_COMMAND || itemType == ITEM_INPUT ? get16(0) : 0;
}

// The cast restores the sign: -1 was stored as 0xFFFF and comes back as -1.
int16_t GuiParam::listId() const
{
    return itemType == ITEM_LIST ? int16_t(get16(2)) : 0;
}

uint16_t GuiParam::valueId() const
{
    return itemType == ITEM_CHANNEL ? get16(2) : 0;
}

int32_t GuiParam::minimum() const
{
    return itemType == ITEM_INT ? get32(2) : itemType == ITEM_CHART ? int16_t(get16(3)) : 0;
}

int32_t GuiParam::maximum() const
{
    return itemType == ITEM_INT ? get32(6) : itemType == ITEM_CHART ? int16_t(get16(5)) : 0;
}

uint8_t GuiParam::decimals() const
{
    return itemType == ITEM_INT  ? data[10]
        : itemType == ITEM_TIME  ? data[3]
        : itemType == ITEM_CHART ? data[7]
                                 : 0;
}

// What the bits mean depends on the type: align and wizard for link and command, dispAll and
// confirm for a list, the icon for an int, align for time and date.
uint8_t GuiParam::flags() const
{
    switch (itemType) {
    case ITEM_LINK:
        return data[1];
    case ITEM_LIST:
    case ITEM_TIME:
        return data[4];
    case ITEM_INT:
        return data[11];
    case ITEM_COMMAND:
        return data[6];
    case ITEM_DATE:
        return data[2];
    default:
        return 0;
    }
}

// Undoes alignAndWizard: 7 gives 3, and 254 gives 127, the value for no wizard. Other types give
// 0, which is not the same as 127.
uint8_t GuiParam::wizard() const
{
    return itemType == ITEM_LINK || itemType == ITEM_COMMAND ? uint8_t(flags() >> 1) : 0;
}

uint8_t GuiParam::page() const
{
    return itemType == ITEM_LINK ? data[0] : itemType == ITEM_COMMAND ? data[7] : 0;
}

// The pointer leads into the item's own data, so it must not be used after the item is gone or
// overwritten.
const char* GuiParam::file() const
{
    return itemType == ITEM_LINK ? reinterpret_cast<const char*>(&data[2]) : "";
}

int32_t GuiParam::value() const
{
    return itemType == ITEM_COMMAND ? get32(2) : 0;
}

uint8_t GuiParam::items() const
{
    return itemType == ITEM_OPEN_ROW ? data[0] : 0;
}

// Link, command, time and date items keep their align bit in flags() and give 0 here.
uint8_t GuiParam::align() const
{
    return itemType == ITEM_LABEL || itemType == ITEM_BITMAP ? data[0] : 0;
}

uint8_t GuiParam::dynamic() const
{
    return itemType == ITEM_LABEL ? data[1] : 0;
}

uint8_t GuiParam::ext() const
{
    return itemType == ITEM_BITMAP ? data[1] : 0;
}

uint8_t GuiParam::prop() const
{
    return itemType == ITEM_CHANNEL ? data[4] : 0;
}

uint8_t GuiParam::bitNo() const
{
    return itemType == ITEM_BUTTON ? data[2] : 0;
}

uint8_t GuiParam::hour() const
{
    return itemType == ITEM_TIME ? data[2] : 0;
}

uint8_t GuiParam::values() const
{
    return itemType == ITEM_CHART || itemType == ITEM_TEXT ? data[2] : 0;
}

// ---- loaders -------------------------------------------------------------------------------

namespace {

using EntryReader = int (*)(DeviceSettings* s, Section* entry);

// Reads the entries of "Data" in order; the first that is not an object ends them.
int readEntries(DeviceSettings* s, Vector<JsonValue*>* data, EntryReader read)
{
    for (int i = 0; i < data->count; i++) {
        Section* entry = Json::findObject(i, data);
        if (!entry)
            break;
        // The first non-zero result ends the section. Records appended before it stay in the
        // settings until loadAllSettings calls fail(), which resets them.
        const int r = read(s, entry);
        if (r != 0)
            return r;
    }
    return 0;
}

// A device section: skipped when its records are loaded already or it is for another device.
int readSection(DeviceSettings* s, Section* section, uint8_t doneBit, EntryReader read)
{
    Vector<JsonValue*>* data = nullptr;
    const int r = beginSection(s, section, doneBit, &data);
    if (r != 0)
        return r < 0 ? 0 : r;
    // The Params section also supplies the compatible hardware and protocols. getCompatibleDevices
    // clears both lists first, so with several matching sections the last one counts.
    if (doneBit == LOAD_PARAMS) {
        const int c = DeviceSettings::getCompatibleDevices(s, section);
        if (c != 0)
            return c;
    }
    return readEntries(s, data, read);
}

int readParam(DeviceSettings* s, Section* entry)
{
    const int* paramId = Json::findInt("paramId", entry);
    const int* addr = Json::findInt("addr", entry);
    const int* size = Json::findInt("size", entry);
    const String* access = Json::findString("spec", entry);
    // The ranges are tested on the full int, before the casts below could cut a value such as
    // 65537 down to 1.
    if (!paramId || !addr || !size || !access || *paramId < 0 || *paramId > 0xFFFF || *addr < 0
        || *addr > 0xFFFF || *size < 1 || *size > 4)
        return JSON_ERR_SYNTAX;
    // 0 stands for no parameter, as in GuiParam::paramId(), so no record is made. The entry must
    // still have passed the checks above.
    if (*paramId == 0)
        return 0;
    DevParam p;
    p.paramId = uint16_t(*paramId);
    p.addr = uint16_t(*addr);
    p.size = uint8_t(*size);
    p.flags = accessFlags(access->text, &p.kind);
    s->params.append(p);  // one that does not fit is left out
    return 0;
}

int readCommand(DeviceSettings* s, Section* entry)
{
    const int* addr = Json::findInt("addr", entry);
    const int* id = Json::findInt("id", entry);
    const int* size = Json::findInt("size", entry);
    if (!addr || !id || !size || *addr < 0 || *id < 0 || *size < 1 || *size > 4)
        return JSON_ERR_SYNTAX;
    Command c;
    // Taken from the settings, not from the file, so loadAllSettings has to set deviceId before it
    // reads the description.
    c.deviceId = s->deviceId;
    c.addr = uint16_t(*addr);
    c.id = uint8_t(*id);
    c.size = uint8_t(*size);
    c.flags = uint8_t((flagSet("enableSwitch", entry) ? COMMAND_ENABLE_SWITCH : 0)
                      | (flagSet("proportional", entry) ? COMMAND_PROPORTIONAL : 0)
                      | (flagSet("confirm", entry) ? COMMAND_CONFIRM : 0));
    c.interval = uint8_t(clampTo(intOr("interval", entry, 0), 0, 255));
    c.value = intOr("value", entry, 0);
    const String* text = Json::findString("text", entry);
    // A text that is too long is dropped, but the command itself is kept.
    if (text && text->length <= Command::TEXT_MAX)
        c.text.assign(*text);
    s->commands.append(c);  // one that does not fit is left out
    return 0;
}

int readList(DeviceSettings* s, Section* entry)
{
    const int* id = Json::findInt("id", entry);
    Vector<JsonValue*>* keys = Json::findArray("keys", entry);
    if (!id || !keys)
        return JSON_ERR_SYNTAX;
    DevList empty;
    empty.id = int16_t(*id);
    // A full table is an error here, while a parameter or command that does not fit is just left
    // out. Going on would make the reference below point at the previous list and mix the new keys
    // into it.
    if (s->lists.append(empty) != 0)
        return JSON_ERR_FULL;
    DevList& list = s->lists.data[s->lists.count - 1];
    for (int k = 0; k < keys->count; k++) {
        const String* key = Json::findString(k, keys);
        if (!key)
            break;
        list.keys.append(*key);
    }
    Vector<JsonValue*>* values = Json::findArray("values", entry);
    // "values" is optional: a list without it has keys alone.
    if (!values)
        return 0;
    for (int k = 0; k < values->count; k++) {
        const int* v = Json::findInt(k, values);
        if (!v)
            break;
        list.values.append(int16_t(*v));
    }
    // Once "values" is present it must match the keys one to one: three keys with two values end
    // the load, and so does an empty array.
    return list.values.count == list.keys.count && list.values.count > 0 ? 0 : 1;  // 1: they do not pair
}

int readHiddenRule(DeviceSettings* s, Section* entry)
{
    static const struct {
        const char* key;
        int32_t kind;
    } terms[] = {{"values", HIDDEN_VALUE},
                 {"valuesNot", HIDDEN_VALUE_NOT},
                 {"paramGroup", HIDDEN_GROUP},
                 {"params", HIDDEN_PARAM}};
    const int* paramId = Json::findInt("paramId", entry);
    if (!paramId || *paramId < 0)
        return JSON_ERR_SYNTAX;
    DevHidden empty;
    empty.paramId = uint16_t(*paramId);
    // Without "cond" the record keeps its default.
    if (const int* cond = Json::findInt("cond", entry))
        empty.cond = clampTo(*cond, 0, 3);
    if (s->hiddenParams.append(empty) != 0)
        return JSON_ERR_FULL;
    DevHidden& rule = s->hiddenParams.data[s->hiddenParams.count - 1];
    for (const auto& t : terms) {
        Vector<JsonValue*>* list = Json::findArray(t.key, entry);
        for (int k = 0; list && k < list->count; k++) {
            const int* v = Json::findInt(k, list);
            if (!v)
                break;
            // Each number becomes a rule of its own, in the order of the terms table: "values" [1,
            // 2] and "params" [7] give three rules. A wrong element ends its own array, and the
            // next key is still read.
            rule.rules.append(DevHiddenRule{t.kind, *v});
        }
    }
    return 0;
}

int readPageItem(DeviceSettings* s, Section* entry)
{
    const String* type = Json::findString("itemType", entry);
    if (!type)
        return JSON_ERR_SYNTAX;
    // A "load" entry adds nothing to guiParams; it changes records already in params.
    if (asciiCaseCompare(type->text, "load") == 0) {
        markForReading(s, entry);
        return 0;
    }
    GuiParam g;
    // The order matters: packItem needs the meaning set here and the itemType set on the next
    // line.
    readCommonKeys(g, entry);
    g.itemType = itemTypeNumber(type->text);
    const int r = packItem(g, entry);
    if (r == 0)
        s->guiParams.append(g);  // one that does not fit is left out
    return r;
}

}  // namespace

int DeviceSettings::loadParams(DeviceSettings* s, Vector<JsonKeyValue*>* section)
{
    return readSection(s, section, LOAD_PARAMS, readParam);
}

int DeviceSettings::loadCommands(DeviceSettings* s, Vector<JsonKeyValue*>* section)
{
    return readSection(s, section, LOAD_COMMANDS, readCommand);
}

int DeviceSettings::loadLists(DeviceSettings* s, Vector<JsonKeyValue*>* section)
{
    return readSection(s, section, LOAD_LISTS, readList);
}

int DeviceSettings::loadHidden(DeviceSettings* s, Vector<JsonKeyValue*>* section)
{
    return readSection(s, section, LOAD_HIDDEN, readHiddenRule);
}

int DeviceSettings::loadPage(DeviceSettings* s, Vector<JsonKeyValue*>* section)
{
    // Passing true lets checkDevice note the language of page 1 in pageLanguage, which
    // loadAllSettings may use as the fallback for its second pass.
    const int check = checkDevice(s, section, true);
    if (check != 0)
        return check == 6 ? 0 : check;
    Vector<JsonValue*>* data = Json::findArray("Data", section);
    const int* pageId = Json::findInt("pageId", section);
    if (!data || !pageId)
        return JSON_ERR_SYNTAX;
    // Another page is no error. LOAD_PAGE_FOUND stays unset, and if no section sets it,
    // loadAllSettings reads the file again and finally reports 6.
    if (*pageId != s->page)
        return 0;
    const int r = readEntries(s, data, readPageItem);
    // Set only after the entries were read without error. An empty "Data" array also counts as
    // found.
    if (r == 0)
        s->loadState |= LOAD_PAGE_FOUND;
    return r;
}
