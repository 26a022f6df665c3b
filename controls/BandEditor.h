#pragma once
// The PEQ band editor of one channel: one row per band with its number, frequency, Q and
// gain boxes, a filter type list and a bypass button.
//
// The editor keeps each band's values itself (as the positions of curves/PeqText.h),
// checks and normalises what the user types, marks the current band in green and emits
// changed() after every change, always once the current band has been updated, so the
// owner finds the edited band with GetNowIndex(). It sends nothing and draws no curve.
//
// Band numbers from outside are checked: setters ignore a band outside 0 ... 49, getters
// return 0 (false) for one. Rows are created as ChannelNumber asks (at most 50); values
// are held for all 50 bands.

#include <QColor>
#include <QGroupBox>
#include <QString>
#include <Qt>

#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QValidator;
class QWheelEvent;

namespace merida {

class BandEditor : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kMaxBands = 50;
    static constexpr int kTypeCount = 9;
    // The current band when none is: outside the rows of an 8- or 9-band editor.
    static constexpr int kNoBand = 15;
    static inline const QColor kCurrentTextColor{0, 176, 0};
    static inline const QColor kBypassedColor{255, 128, 128};

    explicit BandEditor(QWidget* parent = nullptr);
    ~BandEditor() override;

    // ---- Properties -------------------------------------------------------------------
    int ChannelNumber() const { return channelNumber_; }
    // Number of band rows, 1 ... 50.
    void SetChannelNumber(int n);
    int TopBottomSpace() const { return topBottomSpace_; }
    void SetTopBottomSpace(int pixels);
    // A title row of column captions above the first band.
    bool TitleVisable() const { return titleVisible_; }
    void SetTitleVisable(bool on);
    // Room for up/down arrows: the three boxes of every row are 20 pixels narrower.
    bool UpdownVisable() const { return updownVisible_; }
    void SetUpdownVisable(bool on);
    // Text colour of the boxes of bands that are not current (used from the next marking).
    QColor LabelColor() const { return labelColor_; }
    void SetLabelColor(const QColor& c);
    QColor EditBackColor() const { return editBackColor_; }
    void SetEditBackColor(const QColor& c);
    // Colour of the bypass button of an active band.
    QColor BypassBackColor() const { return bypassBackColor_; }
    void SetBypassBackColor(const QColor& c);

    // ---- Values -----------------------------------------------------------------------
    double GetFreqValue(int b) const;  // Hz
    double GetQValue(int b) const;     // Q
    double GetGainValue(int b) const;  // dB
    // The type index as set (0 ... 8 is the type list; another value set by the owner is
    // kept and shows as no selection).
    int GetTypeValue(int b) const;
    bool GetBypassValue(int b) const;
    int GetNowIndex() const { return nowIndex_; }
    int PreviousIndex() const { return previousIndex_; }

    // Each setter emits changed() at its end (see ChangeStep).
    void SetFreqValue(int b, double hz);
    void SetQValue(int b, double qIndex);
    void SetGainValue(int b, double db);
    void SetTypeValue(int b, int type);
    void SetBypassValue(int b, bool bypassed);
    // All five, one changed(): frequency, gain (rounded), type, bypass, Q.
    void SetEqParamValue(int b, double hz, double qIndex, double gainDb, int type, bool bypassed);
    // Moves the current-band marking; -1 unmarks the current band without changing it.
    // kNoBand then -1 is the owner's deselection.
    void SetNowIndex(int a);

    // ---- Language ---------------------------------------------------------------------
    // Shown from the next ChangeLanguage(); i outside 0 ... 8 is ignored.
    void SetEqTypeString(const QString& text, int i);
    void SetBypassString(const QString& text);
    void ChangeLanguage();
    QString EqTypeString(int i) const;
    QString BypassString() const { return bypassLabel_; }

    // ---- Row widgets (nullptr for a band without a row) ---------------------------------
    QLabel* NumberLabel(int b) const;
    QLineEdit* FreqBox(int b) const;
    QLineEdit* QBox(int b) const;
    QLineEdit* GainBox(int b) const;
    QComboBox* TypeList(int b) const;
    QPushButton* BypassButton(int b) const;
    // The text colour band b's boxes show now.
    QColor TextColor(int b) const;

signals:
    void changed();
    // A mouse press in one of a band's boxes, after that band was made current; x and y
    // are relative to the box.
    void editMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    // The wheel over a type list; setting *handled keeps the wheel from changing the type.
    void peqTypeMouseWheel(QComboBox* list, QWheelEvent* event, bool* handled);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Band {
        int freq = 0;  // frequency position, 0 = 1 kHz
        int q = 0;     // Q index
        int gain = 0;  // tenths of a dB
        int type = 0;
        bool bypassed = false;
    };
    struct Row {
        QLabel* number = nullptr;
        QLineEdit* freq = nullptr;
        QLineEdit* q = nullptr;
        QLineEdit* gain = nullptr;
        QComboBox* type = nullptr;
        QPushButton* bypass = nullptr;
    };
    enum class Box { Freq, Q, Gain };

    static bool Valid(int b) { return b >= 0 && b < kMaxBands; }
    const Row* RowOf(int b) const;
    void EnsureRows();
    void CreateRow(int b);
    void LayoutPass(bool force);
    void FillTypeList(int b);
    void ShowFreq(int b);
    void ShowQ(int b);
    void ShowGain(int b, double db);
    void ShowType(int b);
    void ColourTexts(int b, const QColor& c);
    void ColourBypass(int b);
    void ChangeStep();
    void MakeCurrent(int b);
    void TypedText(int b, Box box);
    void TypeChosen(int b, int index);
    void BypassClicked(int b);
    bool FindBox(QObject* watched, int& band, Box& box) const;
    void UpdateTitle();

    std::array<Band, kMaxBands> bands_{};
    std::vector<Row> rows_;
    std::array<QString, kTypeCount> typeLabels_;
    QString bypassLabel_;
    std::vector<QLabel*> titleLabels_;

    int channelNumber_ = kMaxBands;
    int topBottomSpace_ = 15;
    bool titleVisible_ = false;
    bool updownVisible_ = false;
    QColor labelColor_{0, 0, 0};
    QColor editBackColor_{0, 0, 0};
    QColor bypassBackColor_{0, 0, 0};
    int nowIndex_ = kNoBand;
    int previousIndex_ = kNoBand;
    QSize laidOutFor_;
    QValidator* freqValidator_ = nullptr;  // one for every row's frequency box
};

}  // namespace merida
