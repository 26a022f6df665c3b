#pragma once
// The About box: product name and version.

#include "ui/dialogs/EditorDialog.h"

namespace merida {

class AboutDialog : public EditorDialog {
    Q_OBJECT
public:
    AboutDialog(const Texts& texts, QWidget* parent);

protected:
    void FormShow() override;
};

}  // namespace merida
