#pragma once
// The insurance form: the register form of a policy, with the category rule (the tax field for
// 交强险, the seven coverage rows for 商业险 whose premiums make the amount), and the duplicate
// check of a new policy number before the save.

#include "registers/registerform.h"

class QGroupBox;

namespace registers {

class TFmcar_bx_add : public RegisterForm {
    Q_OBJECT
public:
    explicit TFmcar_bx_add(QWidget* parent = nullptr);

    QGroupBox* Box1;     // 商业险信息
    QWidget* m_coverage; // Box1 with the fields' margins, shown for 商业险

    // The category rule for the category chosen in 保险类别 (nothing chosen: no change).
    void edtlbChange();
    // 投保金额 ← the sum of the seven premiums.
    void premiumChange();

protected:
    bool checkBeforeSave() override;
    void applyCategory() override { edtlbChange(); }

private:
    void fitHeight();
};

} // namespace registers
