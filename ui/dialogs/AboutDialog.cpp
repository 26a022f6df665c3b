/*
 * Builds a fixed About box with a large bold title, the product name and version from the product
 * constants, and an OK button that accepts the dialog; only the window title comes from the texts,
 * set each time the dialog is shown.
 */
#include "ui/dialogs/AboutDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Product.h"

namespace merida {

AboutDialog::AboutDialog(const Texts& texts, QWidget* parent) : EditorDialog(texts, QStringLiteral("AboutDialog"), parent) {
    auto* title = new QLabel(QStringLiteral("MERIDA"), this);
    QFont big = title->font();
    // The title is eight points larger than the label's own default font size.
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    auto* productName = new QLabel(QStringLiteral("Product Name : ") + QLatin1String(kProgramTitle), this);
    productName->setObjectName(QStringLiteral("ProductName"));
    auto* version = new QLabel(QStringLiteral("Version : ") + QLatin1String(kVersionText), this);
    version->setObjectName(QStringLiteral("Version"));
    auto* btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // As the default button, Enter anywhere in the box presses OK.
    btnOK->setDefault(true);
    btnOK->setMinimumWidth(88);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 14);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addSpacing(6);
    layout->addWidget(productName);
    layout->addWidget(version);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDialog::FormShow() { setWindowTitle(T("SID_ABOUT")); }

}  // namespace merida
