#pragma once
// The About box: product name and version.

#include "ui/dialogs/TfmDialog.h"

namespace merida {

class TfmAbout : public TfmDialog {
    Q_OBJECT
public:
    TfmAbout(const Texts& texts, QWidget* parent);

protected:
    void FormShow() override;
};

}  // namespace merida
