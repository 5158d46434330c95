#pragma once

#include <QDialogButtonBox>

class QDialog;

// The 确定 / 取消 buttons of our own dialogs, wired to accept and reject.
QDialogButtonBox *okCancelButtons(QDialog *dialog);
