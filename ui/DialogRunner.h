#pragma once
// Every dialog is shown through a runner, so that the window's logic never depends on a
// nested event loop: the program runs the dialogs a user opens modally (Exec), tests
// substitute a runner that returns at once (and may answer the dialog) so that nothing
// blocks. What the session shows from inside its reply handling never goes through Exec:
// it is shown (Show) modal to the user, and the answer comes back later.

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace merida {

class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    // Shows the dialog modally; returns its result (QDialog::Accepted or Rejected).
    virtual int Exec(QDialog& dialog) = 0;
    // Shows a window without blocking and brings it to the front.
    virtual void Show(QWidget& window) = 0;
    // File choosers; an empty result means cancelled. filter as for QFileDialog
    // ("Preset (*.prs)").
    virtual QString OpenFileName(QWidget* parent, const QString& filter) = 0;
    virtual QString SaveFileName(QWidget* parent, const QString& filter) = 0;
};

// The program's runner: QDialog::exec for modal dialogs.
class ModalDialogRunner : public DialogRunner {
public:
    int Exec(QDialog& dialog) override;
    void Show(QWidget& window) override;
    QString OpenFileName(QWidget* parent, const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& filter) override;
};

// For tests: Exec shows the dialog without blocking, records it and calls the answer
// registered for its objectName, if any (for example a click on its OK button). The
// result is the dialog's result once the answer has run; a dialog left open counts as
// rejected.
class ScriptedDialogRunner : public DialogRunner {
public:
    using Answer = std::function<void(QDialog&)>;

    int Exec(QDialog& dialog) override;
    void Show(QWidget& window) override;
    // The next file chooser (open or save) answers with fileName; empty: cancelled.
    QString OpenFileName(QWidget* parent, const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& filter) override;
    void SetNextFileName(const QString& fileName) { nextFileName_ = fileName; }

    void SetAnswer(const QString& dialogName, Answer answer) { answers_[dialogName] = std::move(answer); }
    void ClearAnswer(const QString& dialogName) { answers_.erase(dialogName); }

    // objectNames of every window shown, modally or not, in order.
    const std::vector<QString>& Shown() const { return shown_; }
    int Count(const QString& dialogName) const;
    void Clear() { shown_.clear(); }

private:
    std::map<QString, Answer> answers_;
    std::vector<QString> shown_;
    QString nextFileName_;
};

}  // namespace merida
