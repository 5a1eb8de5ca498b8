#pragma once

// The tail and elevon mixes: per flight mode, how much of two functions each servo of a combined
// surface receives, in percent. One screen serves the three kinds (V-tail, delta/elevon and
// ailevator), which differ only in what TailMixKind says; all three edit the flight modes' one
// "VTail-Delta-Ailv" array (first function entries 0..3, second 4..7) and each row is one "Sym."
// set. The screen closes at once unless the model is an aero model with the kind's tail type.

#include "forms/symmetricrows.h"
#include "runtime/messageids.h"

#include <cstdint>

struct Image;

struct TailMixKind {
    LocaleMessages title;
    uint8_t helpPage;
    int32_t tailType;         // "Tail-Type" the screen is shown for (with "Model-Type" aero)
    bool aileronColumns;      // one column per aileron servo, else two
    const Image* picture;     // null: a 1 x 8 px spacer instead
    int16_t functions[2];     // function codes of the two rows
    LocaleMessages names[2];  // each row's caption when the model lacks its function
    uint8_t scopeBit;         // in the model's common flags
};

class FormTailMix : public SymmetricRowsForm {
public:
    static constexpr int SHARE_LIMIT = 100;
    static constexpr int SHARE_DEFAULT = 50;

    const TailMixKind& kind;

    explicit FormTailMix(const TailMixKind& kind);
    ~FormTailMix() override;

    void setValues() override;

    void globalLocalChanged(FormComponent* button);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;

protected:
    int8_t& stored(FlightMode& mode, int row, int column) override;
    bool isCommon() const override;

private:
    bool shownForModel() const;
    void buildComponents();
    void addFunctionRow(int row);
};

extern const TailMixKind VTAIL_MIX;
extern const TailMixKind DELTA_MIX;
extern const TailMixKind AILEVATOR_MIX;
