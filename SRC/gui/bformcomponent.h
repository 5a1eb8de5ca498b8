#pragma once

// The base of every element of a screen. Components form a tree (form, rows, widgets); the focus
// is not kept in a central pointer: each container records in focusedIndex which child lies on
// the focus path, and the focused component is where that path, followed from the root, ends.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/resultcode.h"

class DisplayAdapter;
class FormComponent;
class ShownState;

// What a component calls when its value changes: a member function of an object, normally the
// form that built the component (see FormComponent::onChange). It holds the object and the
// function themselves, so binding allocates nothing, and it lives in the component, which goes
// with the form that owns it: no binding outlives the form.
class ChangeHandler {
public:
    ChangeHandler() = default;
    ChangeHandler(std::nullptr_t) {}  // no handler
    template<class Object, class Owner>
    static ChangeHandler of(Object* object, void (Owner::*handler)(FormComponent*))
    {
        static_assert(std::is_base_of_v<Owner, Object>, "the handler is not the object's");
        ChangeHandler h;
        h.target = static_cast<Owner*>(object);
        h.method = reinterpret_cast<AnyHandler>(handler);
        h.dispatch = &call<Owner>;
        return h;
    }

    explicit operator bool() const { return dispatch != nullptr; }
    void operator()(FormComponent* sender) const
    {
        if (dispatch)
            dispatch(*this, sender);
    }

private:
    // Any owner's handler in one type; call<Owner> turns it back into Owner's, as it was bound.
    class AnyOwner;
    using AnyHandler = void (AnyOwner::*)(FormComponent*);

    template<class Owner> static void call(const ChangeHandler& h, FormComponent* sender)
    {
        const auto handler = reinterpret_cast<void (Owner::*)(FormComponent*)>(h.method);
        (static_cast<Owner*>(h.target)->*handler)(sender);
    }

    void* target = nullptr;
    AnyHandler method = nullptr;
    void (*dispatch)(const ChangeHandler&, FormComponent*) = nullptr;
};

// Key bits as the host writes them into buttonStates; the form manager hands one at a time down.
enum ButtonCode : uint32_t {
    KEY_NONE = 0,
    KEY_1 = 1,  // soft keys F1..F5
    KEY_2 = 2,
    KEY_3 = 4,
    KEY_4 = 8,
    KEY_5 = 16,
    KEY_ESC = 32,
    KEY_ENTER = 64,
    KEY_MENU = 128,
    KEY_UP = 256,  // rotary selector
    KEY_DOWN = 512,
    KEY_POWER = 1024,
    KEY_TRIM1_UP = 2048,
    KEY_TRIM1_DOWN = 4096,
    KEY_TRIM2_UP = 8192,
    KEY_TRIM2_DOWN = 16384,
    KEY_TRIM3_UP = 32768,
    KEY_TRIM3_DOWN = 65536,
    KEY_TRIM4_UP = 131072,
    KEY_TRIM4_DOWN = 262144,
    KEY_RELEASED = 0x80000000u,
};
// The eight trim keys.
constexpr uint32_t TRIM_KEYS = KEY_TRIM1_UP | KEY_TRIM1_DOWN | KEY_TRIM2_UP | KEY_TRIM2_DOWN | KEY_TRIM3_UP
    | KEY_TRIM3_DOWN | KEY_TRIM4_UP | KEY_TRIM4_DOWN;

class FormComponent {
public:
    // focusFlags bits
    static constexpr uint8_t FOCUS_FOCUSABLE = 0x01;
    static constexpr uint8_t FOCUS_EDITING = 0x02;  // a value is being edited in place
    static constexpr uint8_t FOCUS_STRETCH = 0x04;  // takes a share of a row's free width
    // visibility bits
    static constexpr uint8_t VISIBILITY_VISIBLE = 0x01;

    // Root redraws since the focus last moved, up to 12; the focus wraps at a list's end only
    // after that many, so a held rotary key stops at the end first.
    static uint8_t ticksFromLastRollup;
    static constexpr uint8_t ROLLUP_TICKS = 12;
    // Counts the redraws the form manager draws; a print notes it to know, when a redraw is left
    // out, whether the last one printed it.
    static uint32_t framesDrawn;

    uint8_t padding;
    int16_t fixedHeight;  // -1 = componentHeight()
    int16_t fixedWidth;   // -1 = componentWidth()
    uint8_t focusFlags;
    FormComponent* parent;
    uint8_t visibility;
    ChangeHandler changeHandler;  // called when the value changes; set with onChange
    int16_t focusedIndex;         // child on the focus path, -1 = none

    // Virtual slots, in this order.
    virtual int16_t componentWidth() const;
    virtual int16_t componentHeight() const;
    virtual void focusAboutToChange(bool gaining);
    virtual ~FormComponent();
    virtual void printComponent(DisplayAdapter* adapter, bool selected);
    virtual ResultCode addComponent(FormComponent* child);
    virtual FormComponent* getComponent(int index);
    virtual int componentCount() const;
    virtual int16_t getComponentsTop(int index);
    virtual bool setFocus(bool focus);
    virtual bool focusNext();
    virtual bool focusPrev();
    virtual bool buttonClicked(ButtonCode code, int repeat);
    virtual void returnFocus();
    virtual void check(FormComponent* component);
    virtual void setVisible(bool visible);
    // Writes down what printComponent's picture depends on (gui/shownstate.h), so that the form
    // manager can leave out a redraw that would draw the same. A kind that cannot tell marks the
    // state unknown, which is the default.
    virtual void describeShown(ShownState& state);
    // A redraw was left out: what a print counts per frame (a text's scrolling) counts on.
    virtual void printLeftOut();

    // From now on a change of this component's value calls object->handler(this):
    //     box->onChange(this, &FormMixer::changedCallback);
    template<class Object, class Owner> void onChange(Object* object, void (Owner::*handler)(FormComponent*))
    {
        changeHandler = ChangeHandler::of(object, handler);
    }
    // Calls the bound handler, if any; a widget does so when its value changes.
    void notifyChange() { changeHandler(this); }

    bool setFocus();
    void clearFocus();
    FormComponent* getFocusedComponent();
    int indexOfChild(FormComponent* child);
    void setDimensions(short width, short height, short padding);
    void disableFocus(bool disable);

    bool isVisible() const { return (visibility & VISIBILITY_VISIBLE) != 0; }
    bool isFocusable() const { return (focusFlags & FOCUS_FOCUSABLE) != 0; }
    bool isEditing() const { return (focusFlags & FOCUS_EDITING) != 0; }
    bool isStretch() const { return (focusFlags & FOCUS_STRETCH) != 0; }
    bool isSelectable() const { return isVisible() && isFocusable(); }
    // This component is the focused component of its tree.
    bool hasFocus() { return getFocusedComponent() == this; }
    // The focused component lies strictly below this one.
    bool focusInside();
    // Height a container gives this child: 0 when hidden, else fixedHeight or componentHeight().
    int16_t layoutHeight() const;

    FormComponent(const FormComponent&) = delete;
    FormComponent& operator=(const FormComponent&) = delete;

protected:
    // Defaults every component starts from: automatic size, no parent, visible, no callback,
    // no focus path.
    explicit FormComponent(bool focusable, uint8_t padding = 0);

    // The base walks; containers that override focusNext/focusPrev still reach them.
    bool stepFocus(bool forward);
    // What every kind draws by: its size, padding, focus and visibility.
    void describeComponent(ShownState& state) const;
    // Hands the focus back after hiding or disabling: to the parent when it takes it.
    void handBackFocus();
    FormComponent* root();
};
