// Tools > Unit Settings...: the selected unit's own settings in a modal
// window, with timed discovery held meanwhile.
#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include "frmUnitSettings.h"
#include "frmZAMKeyboard.h"
#include "modalexec.h"
#include "timeddiscovery.h"

namespace zam {

namespace {

// Port used when an entry's fifth field is missing, is not a number, or lies outside 1..65535.
constexpr int kDefaultPort = 1024;

// "ip,model,serial,password,port" as a unit to talk to.
UnitTarget TargetOfEntry(const QString& entry) {
  const QStringList f = entry.split(QLatin1Char(','));
  UnitTarget t;
  t.host = f.value(0).trimmed();
  t.model = f.value(1).trimmed();
  t.serial = f.value(2).trimmed();
  t.password = f.value(3).trimmed();
  bool ok = false;
  const int port = f.value(4).trimmed().toInt(&ok);
  t.port = ok && port > 0 && port <= 65535 ? port : kDefaultPort;
  return t;
}

}  // namespace

// The item is enabled only when Ethernet is chosen and the address box's current index names an
// entry of IPList. When it is disabled, the tooltip gives the reason; otherwise it describes the
// window.
void frmZAMKeyboard::UpdateUnitSettingsItem() {
  const int k = cboComPort->currentIndex();
  QString why;
  if (!EthernetChosen()) why = tr("Unit settings travel over Ethernet; RS-232 is chosen");
  else if (k < 0 || k >= IPList.Count()) why = tr("Select a unit in the address box first");
  mnuToolsUnitSettings->setEnabled(why.isEmpty());
  mnuToolsUnitSettings->setToolTip(why.isEmpty() ? tr("The selected unit's clock, camera titles, display, "
                                                      "password; backup, compare, copy")
                                                 : why);
}

void frmZAMKeyboard::mnuToolsUnitSettings_Click() {
  // The conditions are checked again here rather than relied on from when the menu opened, so that
  // k below is known to index IPList.
  UpdateUnitSettingsItem();
  if (!mnuToolsUnitSettings->isEnabled()) return;
  const int k = cboComPort->currentIndex();
  UnitTarget unit = TargetOfEntry(IPList.Entries()[k]);
  // What the operator sees in the boxes is what a connect would use.
  unit.password = txtPassword->text().trimmed();
  bool ok = false;
  const int port = txtPort->text().trimmed().toInt(&ok);
  // A port box that does not hold a valid port leaves the entry's own port in place.
  if (ok && port > 0 && port <= 65535) unit.port = port;
  QList<UnitTarget> others;
  // Every entry, the selected one included, is passed to the dialog as a possible copy target.
  for (const QString& entry : IPList.Entries()) others << TargetOfEntry(entry);

  // Discovery stays paused for the whole modal run and resumes only after exec returns.
  Discovery->Pause();
  frmUnitSettings dialog(unit, others, this);
  connect(&dialog, &frmUnitSettings::PasswordChanged, this, &frmZAMKeyboard::StoreUnitPassword);
  ExecReturningFocus(dialog, this);
  Discovery->Resume();
}

// Puts the new password into field 3 of every entry whose host and port match, padding short
// entries to five fields and saving after each change. When the matching entry is the selected
// one, the password box is updated as well.
void frmZAMKeyboard::StoreUnitPassword(const UnitTarget& unit, const QString& password) {
  const QStringList& entries = IPList.Entries();
  for (int i = 0; i < entries.size(); ++i) {
    const UnitTarget t = TargetOfEntry(entries[i]);
    if (t.host != unit.host || t.port != unit.port) continue;
    QStringList f = entries[i].split(QLatin1Char(','));
    while (f.size() < 5) f << QString();
    f[3] = password;
    IPList.Replace(i, f.join(QLatin1Char(',')));
    IPList.Save();
    if (i == cboComPort->currentIndex()) txtPassword->setText(password);
  }
}

// Call once after the menu exists; from then on the item's state is refreshed each time the Tools
// menu opens.
void frmZAMKeyboard::SetUpUnitSettings() {
  connect(mnuTools, &QMenu::aboutToShow, this, &frmZAMKeyboard::UpdateUnitSettingsItem);
  connect(mnuToolsUnitSettings, &QAction::triggered, this, &frmZAMKeyboard::mnuToolsUnitSettings_Click);
  UpdateUnitSettingsItem();
}

}  // namespace zam
