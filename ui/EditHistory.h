#pragma once
// EditHistory: undo and redo of the window's parameter edits.
//
// It watches the model, not the pages: the model tells it of every user edit before the
// edit writes (UnitModel::SetEditObserver), so a step opens with the image as it was.
// A step closes when the user's gesture ends - the mouse button or key is released, the
// focus moves, a new press or key starts - so a whole slider or handle drag is one step,
// a typed value is one step, and a linked-group edit (one setter writing the group) is one
// step. Actions that edit several parameters in one go (a reset, a paste) hold a Step for
// their duration. A page needs no code of its own to take part.
//
// Undo and redo apply the difference between the step's two images back through the
// model's setters, once per parameter (a linked group once, for the edited channel), so
// the unit receives the change exactly as after a normal edit; the window then writes its
// controls from the model. Reading the unit and loading a file clear the history
// (Clear); a stored preset marks the clean state (MarkClean).

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "curves/ImageDiff.h"
#include "model/UnitImage.h"

namespace merida {

class EditorContext;
class UnitModel;

class EditHistory final : public QObject {
    Q_OBJECT
public:
    // Observes the context's model and the application's input events for its lifetime.
    explicit EditHistory(EditorContext& context, QObject* parent = nullptr);
    ~EditHistory() override;
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // Steps that can be undone (an open step that changed something counts) and redone.
    int UndoCount() const;
    int RedoCount() const { return static_cast<int>(redo_.size()); }
    // The parameter a step is named after ("Out3 PEQ band 2"); none without a step.
    std::optional<ParamId> UndoParam() const;
    std::optional<ParamId> RedoParam() const;
    // The name an action gave the step an undo or redo would apply ("import of 9 bands on
    // Out2", "Open loud.prs"); empty when the step is named after its parameter.
    QString UndoLabel() const;
    QString RedoLabel() const;

    void Undo();
    void Redo();
    // A load replaced the model: every step and any open one are dropped, and the loaded
    // state is the clean one.
    void Clear();
    // The model now matches what the unit stores (a preset was stored).
    void MarkClean();
    // Whether the model is as it was at the last load or store (undoing back to it counts).
    bool IsClean() const;

    // An action that replaced much of the model at once (a file sent to the unit, a channel
    // copied, a link change) becomes one step from `before` to the model as it is now,
    // named `label` in the Edit menu; `channel` is sent first on undo (-1: none). Nothing
    // when the model did not change.
    void RecordAction(const Image& before, const QString& label, int channel = -1);
    // The same for an action whose result arrives as a load (the unit copies or links and
    // is read again): the next Clear records the step from `before` to the loaded model.
    void RecordNextLoad(const Image& before, const QString& label, int channel = -1);
    // The action awaited no load after all (nothing changed, or the link went).
    void DropNextLoad() { nextLoad_.reset(); }
    // Sends `target` to the unit parameter by parameter through the model's setters (as an
    // undo does) and has the controls written again; no step is recorded.
    void ApplyImage(const Image& target);

    // Ends the open step now (the end of a gesture); nothing while a Step is alive.
    void CloseStep();

    // Every edit while one lives belongs to one step (nested ones to the outermost).
    class Step {
    public:
        // `label` names the step in the Edit menu instead of its first parameter.
        explicit Step(EditHistory& history, const QString& label = {});
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        EditHistory& history_;
    };

    // Steps kept; older ones are dropped.
    static constexpr std::size_t kMaxSteps = 500;

signals:
    // The steps or their names changed: the Edit menu follows.
    void changed();
    // An undo or redo changed the model: the controls must be written again from it.
    void applied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Record {
        Image before{};
        Image after{};
        int channel = -1;  // the edited channel, which names the step and is sent first
        ParamId name{};
        QString label;  // for a recorded action
    };

    void OnEdit(int ch);
    void CloseLater();
    void Apply(const Image& target, int channel);
    void Trim();

    EditorContext& context_;
    std::vector<Record> undo_;
    std::vector<Record> redo_;
    std::optional<Record> open_;
    std::optional<Record> nextLoad_;
    int guards_ = 0;
    QString stepLabel_;  // the outermost Step's label
    bool applying_ = false;
    std::uint64_t gesture_ = 0;  // counts gesture boundaries, so a late close stays away from a new step
    QPointer<QObject> wheelTarget_;
    std::optional<std::size_t> clean_ = 0;  // undo_.size() at the clean state; none once it is unreachable
};

}  // namespace merida
