#pragma once
// One channel's level strip: gain slider and text, mute and polarity buttons, level bar
// and (outputs) the compressor/limiter lamp. Built on the channel's own page and, as the
// twin with "Backup" in its names, on the Gain page. An edit through either copy goes to
// the model, which sends one command for the edited channel; the context then tells every
// page to write the strips of the channel's link group again from the model.

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace merida {

class EditorContext;
class LevelBar;
struct MeterFrame;

inline constexpr int kLevelStripWidth = 84;
inline constexpr int kLevelStripHeight = 250;

class LevelStrip {
public:
    // `infix` is "" on the channel page and "Backup" on the Gain page; the controls are
    // placed from (x, y) in `parent`.
    LevelStrip(EditorContext& context, int ch, const QString& infix, QWidget* parent, int x, int y);

    int channel() const { return ch_; }
    QSlider* gain() const { return gain_; }
    QLineEdit* gainText() const { return gainText_; }
    QPushButton* mute() const { return mute_; }
    QPushButton* phase() const { return phase_; }
    LevelBar* level() const { return level_; }
    LevelBar* lamp() const { return lamp_; }  // nullptr on inputs

    // Writes every control from the model; the caller holds a SuppressSending guard.
    void Refresh();
    void Retranslate();
    void GainTyped();
    void ShowNames();
    void ShowMeters(const MeterFrame& meters);

private:
    void GainChanged(int position);
    void MuteClicked(bool down);
    void PhaseClicked(bool down);
    void ShowPhaseCaption();

    EditorContext& context_;
    int ch_;
    QLabel* caption_;
    QSlider* gain_;
    QLineEdit* gainText_;
    QPushButton* mute_;
    QPushButton* phase_;
    LevelBar* level_;
    LevelBar* lamp_ = nullptr;
};

}  // namespace merida
