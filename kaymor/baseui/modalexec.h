#pragma once
// Runs a modal dialog, then hands the focus back to the window it was opened
// from. A window manager usually does that; without one (or with one that
// does not), the focus stays nowhere and the window's access keys go unheard.
#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace zam {

inline int ExecReturningFocus(QDialog& dialog, QWidget* from) {
  const QPointer<QWidget> back(from ? from->window() : nullptr);
  const int result = dialog.exec();
  if (back && back->isVisible()) back->activateWindow();
  return result;
}

}  // namespace zam
