/*
 * Implements the controller's shared helpers: ClaimUnit tries each enumerated device in turn and
 * keeps the most useful failure, and PermissionDeniedText builds the udev hint.
 */
#include "link/hid/HidController.h"

namespace merida {

namespace {
// Ranks failures by how much they tell the user. The final return covers enum values outside the
// listed cases.
int Rank(HidClaimError e) {
    switch (e) {
    case HidClaimError::PermissionDenied: return 3;
    case HidClaimError::Failed: return 2;
    case HidClaimError::NotFound: return 1;
    case HidClaimError::None: return 0;
    }
    return 0;
}
}  // namespace

HidClaimResult HidController::ClaimUnit() {
    if (IsClaimed()) return {};
    HidClaimResult worst{HidClaimError::NotFound, QStringLiteral("No MERIDA unit is connected by USB.")};
    bool first = true;
    for (const auto& device : Enumerate()) {
        auto result = Claim(device);
        if (result.Ok()) return result;
        // The first failure always replaces the default; later ones replace it only when strictly
        // higher, so the earliest wins a tie. Failed then PermissionDenied returns
        // PermissionDenied.
        if (first || Rank(result.error) > Rank(worst.error)) worst = std::move(result);
        first = false;
    }
    return worst;
}

QString HidController::PermissionDeniedText(const QString& path) {
    return QStringLiteral(
               "The MERIDA unit was found at %1, but this user is not allowed to open it. "
               "Install the udev rule %2 that comes with the editor (cmake --install puts it in "
               "lib/udev/rules.d; copy it to /etc/udev/rules.d if your system does not read that "
               "folder), run \"udevadm control --reload-rules\" and plug the unit in again.")
        .arg(path, QString::fromLatin1(kUdevRuleName));
}

}  // namespace merida
