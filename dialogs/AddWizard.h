#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quillmere {

// What the Add wizard collected; m_nType 0 = instant message, 1 = disk file.
struct AddWizardResult
{
    int m_nType = 0;
    QString m_strSubject, m_strContent, m_strFileName, m_strPassword;
    bool m_bAutoEncode = false;
    bool m_bSeal = false;    // "Seal with strong protection" on step 3
    bool m_bStealth = false; // stealth protection on step 3
};

// What step 3 offers of stealth protection.
struct AddStealthOffer
{
    quint64 capacity = 0;      // bytes of title and content one more stealth item may take; 0: none fit
    bool mixed = false;        // the picture holds classic or sealed items: stealth is refused
    bool only = false;         // a stealth payload is unlocked: new items join it, nothing else may be added
    bool jpeg = false;         // a JPEG without items: stealth keeps it a JPEG, classic or sealed items make it a PNG
    bool unseen = false;       // the picture may hold stealth items nobody unlocked, which any new item replaces
    bool scansNotKept = false; // a progressive JPEG whose scans a save cannot keep: no stealth items
    bool palette = false;      // a palette picture, whose colour numbers take no ±1 change: no stealth items
};

// Whether step 3 starts on stealth: beside unlocked stealth items, and in a JPEG whose stealth room is not nil.
[[nodiscard]] bool StealthPreselected(const AddStealthOffer& offer);

// The creator's answer whether the item typed on step 2 would fit the carrier.
enum class AddFit
{
    Fits,
    NoRoom,
    Unreadable, // the file to hide cannot be read
};
// Asked on step 2's Next once the page's own checks pass, with only the kind and the step-2 fields filled in;
// asked again on Finish with m_bSeal or m_bStealth set when the item is to be sealed or stealthy (either takes
// other room).
using AddFitCheck = std::function<AddFit(const AddWizardResult& item)>;

// The creator's adding of the item on Finish: done, stopped by the user, or refused with the reason to show.
struct AddOutcome
{
    enum class Kind
    {
        Added,
        Cancelled,
        Refused,
    };
    Kind kind = Kind::Added;
    QString why; // Refused: the text shown over step 3
};
using AddCommit = std::function<AddOutcome(const AddWizardResult& item)>;

// Runs the wizard modally; true only when the user pressed Finish (result filled). freeBytes: hidden bytes free in
// the carrier, shown in one quiet line on step 2; fits: the creator's fit test (the wizard never touches the
// carrier); without one, step 2 checks nothing about space.
// stealth: what step 3 offers of stealth protection (by default nothing fits). commit: adds the item on Finish;
// a refusal or a cancelled adding keeps the wizard on step 3 with everything typed (without one, Finish closes).
bool RunAddWizard(QWidget* parent, quint64 freeBytes, AddWizardResult& result, const AddFitCheck& fits = {},
                  const AddStealthOffer& stealth = {}, const AddCommit& commit = {});

} // namespace quillmere
