#pragma once
#include "ui/area_frame.h"

namespace app {

// The delivery and payment screen of one bill ("Bill Payment"), opened on
// top of the screen that delivers the bill. It records the delivery and the
// payment itself and hands nothing back; its opener reloads after it.
// For now it shows the bill it was opened for and leaves by its back arrow.
class BillPaymentLinkScreen : public AreaFrame {
    Q_OBJECT
public:
    BillPaymentLinkScreen(QString userId, QString branchCode, QString loginType, QString billNo, QString billType,
                          QWidget* parent = nullptr);

    const QString& billNo() const { return billNo_; }
    const QString& billType() const { return billType_; }

private:
    QString billNo_, billType_;
};

}  // namespace app
