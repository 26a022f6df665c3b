#pragma once
// What the window does when the editor and the unit may no longer agree: the user asked
// (Edit ▸ Compare with unit), the link came back after it was lost, or the editor was
// changed while off line (edits, File ▸ Open). The editor's settings are kept aside when
// the unit's read begins; once it has been read, every difference is listed in words and
// the user chooses: the editor's settings sent to the unit, or the unit's taken. Until
// then the window shows the editor's values, and the undo history survives either way
// (taking the unit's is one step that can be undone, which sends the editor's back).
//
// A first connection of a window nobody changed takes the unit's values without a word.

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "model/UnitImage.h"

namespace merida {

class EditorContext;
class MainWindow;

class UnitReview : public QObject {
public:
    enum class Why { Asked, LinkLost, EditedOffline, Changed };

    UnitReview(EditorContext& context, MainWindow& window);
    ~UnitReview() override;

    // Edit ▸ Compare with unit: reads the unit now and compares.
    void Compare();
    // The link was lost: whoever changes the unit meanwhile, the next read is compared.
    void LinkLost() { linkLost_ = true; }
    // The editor's settings changed while no unit was on line (an edit, a file opened).
    void EditedOffline() { editedOffline_ = true; }
    // The unit's live settings are not expected to match the editor's any more (a
    // download was cut off): the next read is not compared.
    void Forget() { linkLost_ = false; }
    // Runs next once no comparison waits for a read or for the user's choice (at once when
    // none does).
    void WhenSettled(std::function<void()> next);
    // A unit is on line and its read begins: keeps the editor's settings aside when the
    // read is to be compared.
    void ReadBegins();
    // The read ended (SequenceFinished(ReadAll)): compares and asks when they differ.
    void ReadFinished();
    // The link closed before the read ended: the editor's settings come back.
    void ConnectionClosed();
    // The unit was found changed while connected (`unit` is what it holds now); the
    // model still shows the editor's settings.
    void UnitChanged(const Image& unit);

    // A read is awaited for the comparison, or the user's choice is: the read replaces the
    // model without ending the undo history.
    bool Pending() const { return editor_ != nullptr; }

private:
    void Ask();
    void Settled();
    void SendEditor();
    void TakeUnit();

    EditorContext& context_;
    MainWindow& window_;
    bool linkLost_ = false;
    bool editedOffline_ = false;
    Why why_ = Why::Asked;
    std::unique_ptr<Image> editor_;  // the editor's settings, kept aside
    std::unique_ptr<Image> unit_;    // the unit's, while the user chooses
    std::vector<std::function<void()>> whenSettled_;
};

}  // namespace merida
