// What the configuration page asks of a loaded description: its items, parameters, commands and
// lists, the names its expressions call, which items show and which may be edited, and which
// parameters are due to be read again.

#include "telemetry/devicesettings.h"

#include <cstring>

#include "model/config.h"
#include "runtime/expr.h"

namespace {

// Search key that lets params.find look for a bare address without building a DevParam. The two
// operators below must order by addr exactly as DevParam::operator< does, since that is the order
// the vector is sorted in.
struct AddrKey {
    uint16_t addr;
};
bool operator==(const DevParam& p, AddrKey k)
{
    return p.addr == k.addr;
}
bool operator<(const DevParam& p, AddrKey k)
{
    return p.addr < k.addr;
}

// The same kind of key for paramIndex, whose entries are ordered by paramId.
struct IdKey {
    uint16_t id;
};
bool operator==(const DevParamIndex& e, IdKey k)
{
    return e.paramId == k.id;
}
bool operator<(const DevParamIndex& e, IdKey k)
{
    return e.paramId < k.id;
}

// The item types whose page widget shows one parameter.
bool showsParam(int32_t type)
{
    // ITEM_HIDDEN carries a parameter id too but is not listed, so isHiddenByRules treats it like
    // a label: without a parameter.
    switch (type) {
    case ITEM_LIST:
    case ITEM_INT:
    case ITEM_CHANNEL:
    case ITEM_BUTTON:
    case ITEM_TIME:
    case ITEM_DATE:
    case ITEM_CHART:
    case ITEM_TEXT:
        return true;
    default:
        return false;
    }
}

// Smallest (or largest) of the arguments; false without one.
bool extreme(int argc, const int* args, bool largest, int* out)
{
    // *out stays untouched here, so an expression calling min() or max() gets 0 and a failure.
    if (argc < 1)
        return false;
    int v = args[0];
    for (int i = 1; i < argc; i++)
        if (largest ? args[i] > v : args[i] < v)
            v = args[i];
    *out = v;
    return true;
}

}  // namespace

int32_t DevParam::currentValue() const
{
    // An unknown value and a real 0 look the same to rules, expressions and exports.
    if (!(flags & PARAM_VALID))
        return 0;
    switch (size) {
    case 1:
        return value.i8;
    case 2:
        return value.i16;
    default:
        break;
    }
    if (!(flags & PARAM_FLOAT))
        return value.i32;
    // Truncated toward zero; out of range or not a number gives the nearest end or 0.
    const float f = value.f;
    // Only NaN differs from itself.
    if (!(f == f))
        return 0;
    // As a float this constant is 2147483648, so the test catches each value too large for the
    // cast below, whose result would be undefined. The largest float that passes is 2147483520.
    if (f >= 2147483647.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

void DevParam::storeInt(int32_t v)
{
    // Size is tested before PARAM_FLOAT, as in currentValue, so both use the same union member.
    // One byte keeps the low 8 bits: 300 is stored as 44.
    if (size == 1)
        value.i8 = static_cast<int8_t>(v);
    else if (size == 2)
        value.i16 = static_cast<int16_t>(v);
    else if (flags & PARAM_FLOAT)
        value.f = static_cast<float>(v);
    else
        value.i32 = v;
    // PARAM_VALID is left as it was, so currentValue still gives 0 for a parameter not yet valid;
    // loadDeviceDefaults sets that flag itself after its import.
    flags |= PARAM_MODIFIED;
}

// ---- lookups ----------------------------------------------------------------------------------

GuiParam* DeviceSettings::getGuiParam(int index)
{
    return index >= 0 && index < guiParams.count ? &guiParams.data[index] : nullptr;
}

DevParam* DeviceSettings::getDeviceParam(int index)
{
    return index >= 0 && index < params.count ? &params.data[index] : nullptr;
}

DevParam* DeviceSettings::getDeviceParamByAddr(unsigned short addr)
{
    const int at = params.find(AddrKey{addr});
    return at >= 0 ? &params.data[at] : nullptr;
}

// Goes from id to position through paramIndex, because params itself is ordered by address and
// cannot be searched by id.
DevParam* DeviceSettings::getParamById(unsigned short id)
{
    const int at = paramIndex.find(IdKey{id});
    if (at < 0)
        return nullptr;
    DevParam* p = getDeviceParam(paramIndex.data[at].position);
    // Positions hold only for the order params had when the index was built. If the elements have
    // moved since, the id check gives null instead of another parameter.
    return p && p->paramId == id ? p : nullptr;
}

Command* DeviceSettings::getCommandById(unsigned short id)
{
    // The first command wins when ids repeat.
    for (unsigned i = 0; i < commands.count; i++)
        if (commands.data[i].id == id)
            return &commands.data[i];
    return nullptr;
}

String** DeviceSettings::getListbox(unsigned short listId, int* count, short** values)
{
    // List ids are signed: 65535 from the caller looks for list -1.
    const int16_t wanted = static_cast<int16_t>(listId);
    for (unsigned i = 0; i < lists.count; i++) {
        DevList& list = lists.data[i];
        if (list.id != wanted)
            continue;
        // The array points into keys, so it is refilled on each call. What an earlier call
        // returned for this list must not be used afterwards.
        list.listbox.clear();
        for (unsigned k = 0; k < list.keys.count; k++)
            list.listbox.append(&list.keys.data[k]);
        if (count)
            *count = list.keys.count;
        if (values)
            *values
                = list.values.count == list.keys.count && list.values.count >= 1 ? list.values.data : nullptr;
        return list.listbox.data;
    }
    // *count is not written on this path, so it means something only with a non-null result.
    if (values)
        *values = nullptr;
    return nullptr;
}

// ---- expressions ------------------------------------------------------------------------------

int DeviceSettings::ExprParseId(const char* name, int argc, int* args, bool* ok, void* context)
{
    auto* s = static_cast<DeviceSettings*>(context);
    *ok = false;
    if (!s || !name)
        return 0;
    int v = 0;
    if (std::strcmp(name, "p") == 0) {
        // The range test comes before the cast: p(70000) fails instead of wrapping round to
        // parameter 4464.
        if (argc != 1 || args[0] < 0 || args[0] > 0xFFFF)
            return 0;
        const DevParam* p = s->getParamById(static_cast<unsigned short>(args[0]));
        *ok = p != nullptr;
        // A known parameter without a valid value succeeds with 0; only an unknown id makes the
        // expression fail.
        return p ? p->currentValue() : 0;
    }
    if (std::strcmp(name, "ver") == 0) {
        *ok = true;
        // Major version in the high byte, so versions compare as plain numbers: 2.5 gives 2 * 256
        // + 5 = 517.
        return s->version[1] * 256 + s->version[0];
    }
    // The second letter tells "max" from "min".
    if (std::strcmp(name, "min") == 0 || std::strcmp(name, "max") == 0) {
        *ok = extreme(argc, args, name[1] == 'a', &v);
        return v;
    }
    if (std::strcmp(name, "in") == 0 && argc >= 2) {
        *ok = true;
        // args[0] is the value sought, the rest are the candidates: in(5, 3, 5) gives 1, in(5, 3,
        // 4) gives 0.
        for (int i = 1; i < argc; i++)
            if (args[i] == args[0])
                return 1;
        return 0;
    }
    return 0;
}

int DeviceSettings::parseExpr(String& text)
{
    if (text.length == 0)
        return 0;
    Expr e(ExprParseId, this);
    const int v = e.parseString(&text);
    // The caller cannot tell a failure from a true 0; isGuiItemVisible runs its own Expr because
    // it needs the difference.
    return e.error ? 0 : v;
}

// ---- visibility and read-only -----------------------------------------------------------------

// A rule hides the item when its controlling value hits (a "values" term) or misses (none of
// its "valuesNot" terms), and the rule names the item's group or parameter. An unknown
// controlling parameter hits nothing and misses every "valuesNot" term.
bool DeviceSettings::isHiddenByRules(const GuiParam& item)
{
    // Id 0 and group 0 stand for none, and the terms below skip them. A label can therefore be
    // hidden by its group only.
    const uint16_t id = showsParam(item.itemType) ? item.paramId() : 0;
    const uint8_t group = item.paramGroup;
    for (unsigned r = 0; r < hiddenParams.count; r++) {
        DevHidden& rule = hiddenParams.data[r];
        const DevParam* control = getParamById(rule.paramId);
        const int32_t value = control ? control->currentValue() : 0;
        bool hit = false, hasNot = false, notEqualMatched = false, applies = false;
        // Terms may come in any order: the loop only collects flags, and the rule is judged once
        // all its terms are seen.
        for (unsigned t = 0; t < rule.rules.count; t++) {
            const DevHiddenRule& term = rule.rules.data[t];
            switch (term.kind) {
            case HIDDEN_VALUE:
                hit = hit || (control && term.value == value);
                break;
            case HIDDEN_VALUE_NOT:
                hasNot = true;
                notEqualMatched = notEqualMatched || (control && term.value == value);
                break;
            case HIDDEN_GROUP:
                applies = applies || (group != 0 && (term.value & 0xFF) == group);
                break;
            case HIDDEN_PARAM:
                applies = applies || (id != 0 && (term.value & 0xFFFF) == id);
                break;
            default:
                break;
            }
        }
        // One match among the "valuesNot" terms cancels the miss. With terms 1 and 2, a value of 3
        // is a miss and a value of 2 is not.
        const bool miss = hasNot && !notEqualMatched;
        if ((hit || miss) && applies)
            return true;
    }
    return false;
}

bool DeviceSettings::isGuiItemVisible(GuiParam* item)
{
    if (!item || item->itemType == ITEM_HIDDEN)
        return false;
    // An item with its own condition is judged by that alone; the hidden rules are not consulted
    // for it.
    if (item->showIf.length) {
        Expr e(ExprParseId, this);
        const int v = e.parseString(&item->showIf);
        if (e.error)
            return (Config::getTimestamp() & 1) != 0;  // a faulty condition blinks
        return v != 0;
    }
    return !isHiddenByRules(*item);
}

bool DeviceSettings::isGuiItemReadOnly(GuiParam* item)
{
    if (!item || item->readOnly)
        return true;
    switch (item->itemType) {
    case ITEM_OPEN_ROW:
    case ITEM_LINK:
    case ITEM_LIST:
    case ITEM_COMMAND:
        return false;
    case ITEM_INT:
    case ITEM_CHANNEL:
    case ITEM_BUTTON:
    case ITEM_TIME:
    case ITEM_DATE:
    case ITEM_TEXT: {
        const DevParam* p = getParamById(item->paramId());
        // Without a known parameter there is nothing to write to, so the item counts as read-only.
        return !p || !(p->flags & PARAM_WRITABLE);
    }
    case ITEM_INPUT: {
        const Command* c = getCommandById(item->commandId());
        return !c || !(c->flags & COMMAND_ENABLE_SWITCH);
    }
    default:
        return true;
    }
}

// ---- refresh ----------------------------------------------------------------------------------

// A chart or text item shows `values` parameters that follow each other in the device's memory:
// each starts where the previous one ends; a gap ends the chain.
void DeviceSettings::markChain(const GuiParam& item)
{
    DevParam* p = getParamById(item.paramId());
    for (int n = item.values(); p && n > 0; n--) {
        p->flags |= PARAM_READ_REQUESTED;
        // A parameter at 100 with size 2 is followed by the one at exactly 102.
        const int next = p->addr + p->size;
        // Past 0xFFFF the cast below would wrap to a low address and mark an unrelated parameter.
        if (n == 1 || next > 0xFFFF)
            break;
        p = getDeviceParamByAddr(static_cast<unsigned short>(next));
    }
}

bool DeviceSettings::refreshGuiParams(int elapsedMs)
{
    bool due = false;
    for (unsigned i = 0; i < guiParams.count; i++) {
        GuiParam& item = guiParams.data[i];
        if (item.refresh == 0) {
            item.refreshTimer = 0;
            continue;
        }
        // Added as int, so a long elapsed time does not overflow the 16-bit timer. Only a sum
        // below refresh is stored back, and that fits.
        const int sum = item.refreshTimer + elapsedMs;
        if (sum < item.refresh) {
            item.refreshTimer = static_cast<int16_t>(sum);
            continue;
        }
        // The excess is dropped: with refresh 500, timer 450 and 120 ms elapsed, the sum 570 makes
        // the item due and the timer restarts at 0, not 70. Several missed periods give one
        // request.
        item.refreshTimer = 0;
        // Set for item types without a parameter as well, so true does not imply that a read was
        // requested.
        due = true;
        switch (item.itemType) {
        case ITEM_LIST:
        case ITEM_INT:
        case ITEM_CHANNEL:
        case ITEM_BUTTON:
        case ITEM_TIME:
        case ITEM_DATE:
        // Never visible, yet its period still requests reads of its parameter.
        case ITEM_HIDDEN:
            if (DevParam* p = getParamById(item.paramId()))
                p->flags |= PARAM_READ_REQUESTED;
            break;
        case ITEM_CHART:
        case ITEM_TEXT:
            markChain(item);
            break;
        default:
            break;
        }
    }
    return due;
}
