/*
 * Builds list rows for a tree of telemetry devices and keeps their state icons current. copyList
 * takes the model's devices into the caller's vector; listTree walks that vector by parent id, has
 * the maker build the rows and records id and icon in a table. refreshIcons later changes the
 * images through that table without rebuilding, so the table must not be used after its rows are
 * gone.
 */
#include "forms/devicerows.h"

#include <cstdio>
#include <cstring>

#include "gui/buttonbox.h"
#include "gui/font.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/model.h"
#include "runtime/stringcpp.h"
#include "telemetry/devicestruct.h"

namespace DeviceRows {

namespace {

Buttonbox* iconBox(const Image& image)
{
    Buttonbox* box = new Buttonbox(nullptr, &image, Font::getFont(0));
    box->disableFocus(true);
    return box;
}

}  // namespace

void nameText(const Device& device, bool idWhenUnnamed, String& out)
{
    if (device.name[0] || !idWhenUnnamed) {
        out.clear();
        appendDeviceName(out, device);
    } else {
        char id[16];
        // The low half of the id comes first: 0x00020001 shows as 1 then 2, each padded to five
        // places.
        std::snprintf(id, sizeof id, "[%5u:%5u]", unsigned(device.id & 0xFFFF), unsigned(device.id >> 16));
        out.assign(id);
    }
    out.paddingTo(NAME_CHARS, false, ' ');
    if (device.port != 0) {
        char port[8];
        std::snprintf(port, sizeof port, "[%u]", unsigned(device.port));
        out.append(port);
    }
}

Row* makeRow(const Device& device, uint8_t depth, bool idWhenUnnamed, const char* right, uint8_t rightFont,
             short rightPadding, Buttonbox** icon)
{
    Row* row = new Row();
    if (depth > 0) {
        row->addComponent(new Spacer(1, 1), short(INDENT_PER_LEVEL * depth));
        row->addComponent(iconBox(Images::TreeL), TREE_ICON_COLUMN);
    }
    String text(40);
    nameText(device, idWhenUnnamed, text);
    Label* name = new Label(text.text, false, TEXT_PADDING, Font::getFont(0));
    name->focusFlags |= FormComponent::FOCUS_STRETCH;
    row->addComponent(name);
    *icon = iconBox(stateImage(device.state));
    row->addComponent(*icon);
    row->addComponent(new Label(right, true, rightPadding, Font::getFont(rightFont)));
    return row;
}

void listTree(FormComponent* form, const Vector<Device>& copy, Vector<Entry>& table, uint32_t parentId,
              uint8_t depth, RowMaker make)
{
    // Bounds the recursion: a repeated id could otherwise make a device its own descendant without
    // end.
    if (depth >= MAX_DEVICES)
        return;
    for (unsigned i = 0; i < copy.count; i++) {
        const Device d = copy.data[i];
        // Id 0 cannot stand for a device here: descending from it would match the entries whose
        // parent is 0.
        if (d.id == 0 || d.parent != parentId)
            continue;
        Entry entry{d.id, nullptr};
        Row* row = make(d, depth, &entry.icon);
        // A null row leaves out the device's descendants too, since the recursion below is not
        // reached.
        if (!row)
            continue;
        form->addComponent(row);
        table.append(entry);
        // Descending before the next sibling puts children directly under their parent.
        listTree(form, copy, table, d.id, uint8_t(depth + 1), make);
    }
}

LinkSmall* arrowLink(const String& text, uint8_t font)
{
    String withArrow(text);
    withArrow.append(" >>");
    return new LinkSmall(withArrow, false, TEXT_PADDING, Font::getFont(font));
}

const Image& stateImage(uint32_t state)
{
    return state == DEVICE_ACTIVE ? Images::ConfirmSmall : Images::RejectSmall;
}

const Device* find(const Vector<Device>& copy, uint32_t id)
{
    for (unsigned i = 0; id != 0 && i < copy.count; i++)
        if (copy.data[i].id == id)
            return &copy.data[i];
    return nullptr;
}

void copyList(Model* model, Vector<Device>& copy)
{
    Model::startEditing();
    copy = model->getDeviceStruct()->devices;
    model->finishEditing(false);
}

void refreshIcons(DeviceStruct* link, Vector<Entry>& rows)
{
    // The state is asked from the link by id, because a copied list keeps the state it had when
    // taken.
    for (unsigned i = 0; i < rows.count; i++)
        rows.data[i].icon->image = &stateImage(link->getDeviceState(rows.data[i].id));
}

}  // namespace DeviceRows
