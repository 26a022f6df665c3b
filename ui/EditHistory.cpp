#include "ui/EditHistory.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

#include "model/ApplyParam.h"
#include "model/UnitModel.h"
#include "ui/EditorContext.h"

namespace merida {

namespace {

// The parameter a step is named after: the first difference on the edited channel (a
// linked edit changes its whole group), else the first difference.
ParamId NameOf(const std::vector<Difference>& diffs, int channel) {
    const auto own = std::find_if(diffs.begin(), diffs.end(), [&](const Difference& d) { return d.param.ch == channel; });
    return own != diffs.end() ? own->param : diffs.front().param;
}

}  // namespace

EditHistory::EditHistory(EditorContext& context, QObject* parent) : QObject(parent), context_(context) {
    context_.model().SetEditObserver([this](int ch) { OnEdit(ch); });
    if (qApp != nullptr) qApp->installEventFilter(this);
}

EditHistory::~EditHistory() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
    context_.model().SetEditObserver({});
}

// ---- Steps ------------------------------------------------------------------------------------

void EditHistory::OnEdit(int ch) {
    if (applying_ || open_) return;
    open_ = Record{context_.model().image(), {}, ch, {}, {}};
    // The edit writes after this returns: the menu learns of the step once it has.
    QTimer::singleShot(0, this, &EditHistory::changed);
}

void EditHistory::CloseStep() {
    if (guards_ > 0 || !open_) return;
    Record record = *open_;
    open_.reset();
    record.after = context_.model().image();
    const auto diffs = DiffImages(record.before, record.after);
    if (diffs.empty()) {
        emit changed();
        return;
    }
    record.name = NameOf(diffs, record.channel);
    record.label = stepLabel_;
    undo_.push_back(record);
    redo_.clear();
    if (clean_ && *clean_ >= undo_.size()) clean_.reset();  // the clean state was among the redo steps
    Trim();
    emit changed();
}

void EditHistory::CloseLater() {
    const std::uint64_t gesture = gesture_;
    QTimer::singleShot(0, this, [this, gesture] {
        if (gesture == gesture_) CloseStep();
    });
}

void EditHistory::Trim() {
    if (undo_.size() <= kMaxSteps) return;
    const std::size_t drop = undo_.size() - kMaxSteps;
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(drop));
    if (clean_) clean_ = *clean_ >= drop ? std::optional<std::size_t>(*clean_ - drop) : std::nullopt;
}

void EditHistory::RecordAction(const Image& before, const QString& label, int channel) {
    ++gesture_;
    CloseStep();
    const Image& after = context_.model().image();
    const auto diffs = DiffImages(before, after);
    if (diffs.empty()) return;
    undo_.push_back(Record{before, after, channel, diffs.front().param, label});
    redo_.clear();
    if (clean_ && *clean_ >= undo_.size()) clean_.reset();
    Trim();
    emit changed();
}

void EditHistory::ApplyImage(const Image& target) {
    ++gesture_;
    CloseStep();
    Apply(target, -1);
    emit applied();
}

void EditHistory::RecordNextLoad(const Image& before, const QString& label, int channel) {
    nextLoad_ = Record{before, {}, channel, {}, label};
}

int EditHistory::UndoCount() const {
    const bool openChanged = open_ && open_->before != context_.model().image();
    return static_cast<int>(undo_.size()) + (openChanged ? 1 : 0);
}

std::optional<ParamId> EditHistory::UndoParam() const {
    if (open_ && open_->before != context_.model().image()) {
        const auto diffs = DiffImages(open_->before, context_.model().image());
        if (!diffs.empty()) return NameOf(diffs, open_->channel);
    }
    if (undo_.empty()) return std::nullopt;
    return undo_.back().name;
}

QString EditHistory::UndoLabel() const {
    if (open_ && open_->before != context_.model().image()) return guards_ > 0 ? stepLabel_ : QString();
    return undo_.empty() ? QString() : undo_.back().label;
}

QString EditHistory::RedoLabel() const { return redo_.empty() ? QString() : redo_.back().label; }

std::optional<ParamId> EditHistory::RedoParam() const {
    if (redo_.empty()) return std::nullopt;
    return redo_.back().name;
}

void EditHistory::Undo() {
    ++gesture_;
    CloseStep();
    if (guards_ > 0 || undo_.empty()) return;
    Record record = undo_.back();
    undo_.pop_back();
    Apply(record.before, record.channel);
    redo_.push_back(record);
    emit changed();
    emit applied();
}

void EditHistory::Redo() {
    ++gesture_;
    CloseStep();
    if (guards_ > 0 || redo_.empty()) return;
    Record record = redo_.back();
    redo_.pop_back();
    Apply(record.after, record.channel);
    undo_.push_back(record);
    emit changed();
    emit applied();
}

void EditHistory::Clear() {
    ++gesture_;
    open_.reset();
    undo_.clear();
    redo_.clear();
    clean_ = 0;
    emit changed();
    if (nextLoad_) {
        // The load an action was waiting for: the action is one step.
        const Record action = *nextLoad_;
        nextLoad_.reset();
        RecordAction(action.before, action.label, action.channel);
    }
}

void EditHistory::MarkClean() {
    CloseStep();
    clean_ = undo_.size();
    emit changed();
}

bool EditHistory::IsClean() const { return clean_ && *clean_ == undo_.size() && UndoCount() == static_cast<int>(undo_.size()); }

EditHistory::Step::Step(EditHistory& history, const QString& label) : history_(history) {
    // What was open before the action is a step of its own.
    if (history_.guards_ == 0) {
        history_.CloseStep();
        history_.stepLabel_ = label;
    }
    ++history_.guards_;
}

EditHistory::Step::~Step() {
    if (--history_.guards_ == 0) {
        history_.CloseStep();
        history_.stepLabel_.clear();
    }
}

// ---- Applying a step back ---------------------------------------------------------------------

void EditHistory::Apply(const Image& target, int channel) {
    const UnitModel& model = context_.model();
    std::vector<ParamId> params;
    for (const Difference& d : DiffImages(model.image(), target))
        if (params.empty() || params.back() != d.param) params.push_back(d.param);
    // The edited channel first: its setter writes the group, the unit gets the command for
    // the channel the user edited, and the other members then match already.
    std::stable_partition(params.begin(), params.end(), [&](const ParamId& p) { return p.ch == channel; });
    // Link words before everything: a setter writes the channel's group as the words
    // make it, so the groups must be back before the settings are.
    std::stable_partition(params.begin(), params.end(), [](const ParamId& p) { return p.kind == ParamKind::LinkWord; });
    UnitModel values;
    values.ReplaceImage(target);
    applying_ = true;
    for (const ParamId& p : params) {
        if (SameParam(model.image(), target, p)) continue;
        // A name is shown where the block diagram and the page bar show it.
        if (p.kind == ParamKind::ChannelNameField) {
            context_.SetChannelNameAndShow(p.ch, values.GetName(p.ch));
        } else {
            ApplyParam(context_.model(), values, p);
        }
    }
    applying_ = false;
}

// ---- Gestures ---------------------------------------------------------------------------------

bool EditHistory::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn:
        // A new gesture: what was open belongs to the one before (a value typed into a box
        // is taken when the focus leaves it, before the press reaches its target).
        ++gesture_;
        wheelTarget_ = nullptr;
        CloseStep();
        break;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        // A held key repeats: one step from the first press to the release.
        if (static_cast<QKeyEvent*>(event)->isAutoRepeat()) break;
        ++gesture_;
        wheelTarget_ = nullptr;
        CloseStep();
        break;
    case QEvent::MouseButtonRelease:
        // The release is handled (a click acts on it) before the step closes.
        CloseLater();
        break;
    case QEvent::KeyRelease:
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) CloseLater();
        break;
    case QEvent::Wheel:
        // Turning the wheel over one control is one step until something else happens.
        if (watched->isWidgetType() && watched != wheelTarget_) {
            ++gesture_;
            CloseStep();
            wheelTarget_ = watched;
        }
        break;
    default: break;
    }
    return false;
}

}  // namespace merida
