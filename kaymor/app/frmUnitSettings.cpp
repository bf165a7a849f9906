/*
 * Builds the Unit Settings dialog for one unit around a UnitSettings session. After a successful
 * read, the field grid is generated from the session's field list, each editor pushes user edits
 * into the session, and the session's Changed signal repaints every editor from the session's
 * text. The first read starts after the window first shows. Apply, save, load, compare and copy
 * then work through the session, a second UnitSettings or a UnitCopy. While an exchange runs, a
 * Busy guard raises busy_, and both this window's reject and the copy dialog's refuse to close
 * while it is non-zero.
 */
#include "frmUnitSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "busycursor.h"
#include "modalexec.h"
#include "settingsfile.h"
#include "unitfields.h"

namespace zam {

namespace uf = unitfields;

namespace {

const QString kStatus = QStringLiteral("Status: ");

// The window's caption of a field, with its access key.
QString Caption(const UnitFieldInfo& f) {
  if (f.kind == UnitFieldKind::Title) {
    const int n = uf::TitleIndex(f.key) + 1;
    return n <= 9 ? QStringLiteral("Camera &%1 title:").arg(n) : QStringLiteral("Camera %1 title:").arg(n);
  }
  // Built once and keyed by field key. A key not listed falls back to the field's own label and a
  // colon, with no access key.
  static const QHash<QString, QString> captions{
      {"clock", "&Unit's clock:"},
      {"time_format", "Time &format:"},
      {"date_format", "&Date format:"},
      {"daylight_saving", "Daylight sa&ving:"},
      {"time_zone", "Time &zone:"},
      {"display.current_time_date", "Show the current time and dat&e"},
      {"display.playback_time_date", "Show the play&back time and date"},
      {"display.record_capacity", "Show the record capac&ity"},
      {"display.last_alarm", "Show the las&t alarm"},
      {"display.record_play_speed", "Show the recordin&g and play speed"},
      {"display.camera_title", "Show the &camera titles"},
      {"keyboard_lock", "Lock the unit's &keyboard"},
      {"alarm_latch", "Alar&m latch mode:"},
  };
  return captions.value(f.key, f.label + QLatin1Char(':'));
}

// Only a choice field whose choices are exactly "off" then "on", in that order, is shown as a
// check box.
bool IsOffOn(const UnitFieldInfo& f) {
  return f.kind == UnitFieldKind::Choice && f.choices == QStringList{"off", "on"};
}

// Returns an empty path when the user cancels or selects nothing. Save mode preselects name, and
// open mode accepts only an existing file.
QString Dialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& name) {
  QFileDialog d(parent, mode == QFileDialog::AcceptSave ? QStringLiteral("Save the unit's settings")
                                                         : QStringLiteral("Load unit settings"));
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setAcceptMode(mode);
  d.setNameFilter(QStringLiteral("Unit settings (*.%1);;All files (*)").arg(settingsfile::kSuffix));
  d.setDefaultSuffix(settingsfile::kSuffix);
  if (mode == QFileDialog::AcceptSave) d.selectFile(name);
  else d.setFileMode(QFileDialog::ExistingFile);
  if (ExecReturningFocus(d, parent) != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
  return d.selectedFiles().first();
}

// Stays open while its copy runs inside its wait.
class CopyDialog : public QDialog {
 public:
  CopyDialog(QWidget* parent, const int& busy) : QDialog(parent), busy_(busy) {}
  void reject() override {
    if (busy_ == 0) QDialog::reject();
  }

 private:
  const int& busy_;
};

}  // namespace

// Counts nested exchanges: each guard raises busy_ for its scope, and reject closes only when the
// count is back to zero.
frmUnitSettings::Busy::Busy(frmUnitSettings* w) : w_(w) { ++w_->busy_; }
frmUnitSettings::Busy::~Busy() { --w_->busy_; }

frmUnitSettings::frmUnitSettings(const UnitTarget& unit, const QList<UnitTarget>& others, QWidget* parent)
    : QDialog(parent), others_(others) {
  setObjectName(QStringLiteral("frmUnitSettings"));
  setWindowTitle(QStringLiteral("Unit Settings - ") + unit.host);
  setModal(true);
  session_.SetTarget(unit);

  auto* top = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  // Auto-default is turned off so that pressing Enter in an editor does not press one of these
  // buttons.
  const auto button = [this, buttons](const QString& name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  cmdRead = button("cmdRead", tr("&Read"));
  cmdApply = button("cmdApply", tr("&Apply"));
  cmdSave = button("cmdSave", tr("&Save to file..."));
  cmdLoad = button("cmdLoad", tr("&Load from file..."));
  cmdCompare = button("cmdCompare", tr("C&ompare..."));
  cmdCopy = button("cmdCopy", tr("Cop&y to units..."));
  cmdClose = button("cmdClose", tr("Close"));
  top->addLayout(buttons);

  fieldsBox_ = new QWidget(this);
  grid_ = new QGridLayout(fieldsBox_);
  top->addWidget(fieldsBox_);

  chkIncludePassword = new QCheckBox(tr("Include t&he password in the file"), this);
  chkIncludePassword->setObjectName("chkIncludePassword");
  top->addWidget(chkIncludePassword);
  lblClockNote = new QLabel(this);
  lblClockNote->setObjectName("lblClockNote");
  top->addWidget(lblClockNote);
  lblStatus = new QLabel(kStatus, this);
  lblStatus->setObjectName("lblStatus");
  top->addWidget(lblStatus);

  connect(cmdRead, &QPushButton::clicked, this, &frmUnitSettings::cmdRead_Click);
  connect(cmdApply, &QPushButton::clicked, this, &frmUnitSettings::cmdApply_Click);
  connect(cmdSave, &QPushButton::clicked, this, &frmUnitSettings::cmdSave_Click);
  connect(cmdLoad, &QPushButton::clicked, this, &frmUnitSettings::cmdLoad_Click);
  connect(cmdCompare, &QPushButton::clicked, this, &frmUnitSettings::cmdCompare_Click);
  connect(cmdCopy, &QPushButton::clicked, this, &frmUnitSettings::cmdCopy_Click);
  // Goes through reject, so Close is refused during an exchange just as Escape is.
  connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(&session_, &UnitSettings::Message, this, [this](const QString& m) { SetStatus(m); });
  // Every change in the session, including a completed read, refreshes or rebuilds the editors.
  connect(&session_, &UnitSettings::Changed, this, &frmUnitSettings::ShowState);
  connect(&session_, &UnitSettings::PasswordChanged, this, &frmUnitSettings::PasswordChanged);

  // The unit's clock runs on screen while untouched.
  clockTimer_ = new QTimer(this);
  clockTimer_->setInterval(1000);
  // The clock editor follows the unit's running clock only after a read, while the clock mode is
  // not Typed and while the editor has no focus. mapping_ keeps this setDateTime from being taken
  // as an edit.
  connect(clockTimer_, &QTimer::timeout, this, [this] {
    if (dtClock && session_.HasRead() && session_.Clock() != UnitSettings::ClockMode::Typed && !dtClock->hasFocus()) {
      mapping_ = true;
      dtClock->setDateTime(session_.UnitClockNow());
      mapping_ = false;
    }
  });
  clockTimer_->start();
  ShowState();
}

// Only the first show starts a read. The zero-delay timer runs it after the show has been handled
// rather than inside it.
void frmUnitSettings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (readOnce_) return;
  readOnce_ = true;
  QTimer::singleShot(0, this, &frmUnitSettings::cmdRead_Click);
}

void frmUnitSettings::SetStatus(const QString& text) {
  lblStatus->setText(kStatus + text);
  // repaint() paints the label at once rather than waiting for a later update.
  lblStatus->repaint();
}

// Removes every widget from the grid and forgets every pointer into it before building again. When
// nothing has been read, the grid is left empty.
void frmUnitSettings::BuildFields() {
  QLayoutItem* item;
  while ((item = grid_->takeAt(0))) {
    delete item->widget();
    delete item;
  }
  editors.clear();
  dtClock = nullptr;
  txtNewPassword = txtConfirmPassword = nullptr;
  cmdPcTime = nullptr;
  if (!session_.HasRead()) return;

  int row = 0;
  for (const UnitFieldInfo& f : session_.Fields()) {
    QWidget* editor = nullptr;
    const QString key = f.key;
    // Password fields get no editor of their own; the new and confirm boxes at the end stand in
    // for them.
    if (f.kind == UnitFieldKind::Password) continue;
    // An off/on field is a check box spanning columns 1 and 2, carrying its caption itself instead
    // of a label.
    if (IsOffOn(f)) {
      auto* box = new QCheckBox(Caption(f), fieldsBox_);
      connect(box, &QCheckBox::clicked, this,
              [this, key, box](bool on) { Edited(key, on ? QStringLiteral("on") : QStringLiteral("off"), box); });
      grid_->addWidget(box, row++, 1, 1, 2);
      editors.insert(key, box);
      continue;
    }
    if (f.kind == UnitFieldKind::Title) {
      auto* line = new QLineEdit(fieldsBox_);
      line->setMaxLength(uf::kTitleLength);
      connect(line, &QLineEdit::textEdited, this, [this, key, line](const QString& t) { Edited(key, t, line); });
      editor = line;
    } else if (f.kind == UnitFieldKind::Clock) {
      dtClock = new QDateTimeEdit(fieldsBox_);
      // The editor works in UTC with a fixed range of 1960-01-01 to 2059-12-31, and picks outside
      // that range are not offered.
      dtClock->setTimeSpec(Qt::UTC);
      dtClock->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      dtClock->setMinimumDateTime(QDateTime(QDate(1960, 1, 1), QTime(0, 0), Qt::UTC));
      dtClock->setMaximumDateTime(QDateTime(QDate(2059, 12, 31), QTime(23, 59, 59), Qt::UTC));
      // Only this editor checks mapping_, because setDateTime also emits dateTimeChanged. The
      // other editors listen to clicked, textEdited and activated, which user actions raise.
      connect(dtClock, &QDateTimeEdit::dateTimeChanged, this, [this, key](const QDateTime& dt) {
        if (!mapping_) Edited(key, uf::ClockText(dt), dtClock);
      });
      editor = dtClock;
    } else {
      auto* combo = new QComboBox(fieldsBox_);
      combo->addItems(f.choices);
      connect(combo, &QComboBox::activated, this, [this, key, combo] { Edited(key, combo->currentText(), combo); });
      editor = combo;
    }
    auto* label = new QLabel(Caption(f), fieldsBox_);
    label->setBuddy(editor);
    editor->setObjectName(key);
    grid_->addWidget(label, row, 0);
    grid_->addWidget(editor, row, 1);
    editors.insert(key, editor);
    // The PC-time button sits in column 2 of the clock's own row.
    if (f.kind == UnitFieldKind::Clock) {
      cmdPcTime = new QPushButton(tr("Set to this &PC's time"), fieldsBox_);
      cmdPcTime->setObjectName("cmdPcTime");
      cmdPcTime->setAutoDefault(false);
      connect(cmdPcTime, &QPushButton::clicked, this, [this] { session_.SetClockFromPc(); });
      grid_->addWidget(cmdPcTime, row, 2);
    }
    ++row;
  }

  // A password is offered on a block that holds one, or one of 240 rows,
  // which grows to take it (the unit refuses it otherwise).
  txtNewPassword = new QLineEdit(fieldsBox_);
  txtNewPassword->setObjectName("txtNewPassword");
  txtConfirmPassword = new QLineEdit(fieldsBox_);
  txtConfirmPassword->setObjectName("txtConfirmPassword");
  // Both boxes are masked and limited to the password length. An edit in either calls
  // PasswordEdited, which compares the two.
  for (QLineEdit* e : {txtNewPassword, txtConfirmPassword}) {
    e->setMaxLength(uf::kPasswordLength);
    e->setEchoMode(QLineEdit::Password);
    connect(e, &QLineEdit::textEdited, this, &frmUnitSettings::PasswordEdited);
  }
  auto* l1 = new QLabel(tr("&New Ethernet password:"), fieldsBox_);
  l1->setBuddy(txtNewPassword);
  auto* l2 = new QLabel(tr("Confirm the new pass&word:"), fieldsBox_);
  l2->setBuddy(txtConfirmPassword);
  grid_->addWidget(l1, row, 0);
  grid_->addWidget(txtNewPassword, row++, 1);
  grid_->addWidget(l2, row, 0);
  grid_->addWidget(txtConfirmPassword, row++, 1);
}

void frmUnitSettings::Edited(const QString& key, const QString& text, QWidget* editor) {
  QString why;
  // A refused line edit is reset to the session's text, with the cursor moved back one place. For
  // example, a refused character typed at position 5 leaves the cursor at 5 instead of 6. setText
  // does not emit textEdited, so the reset does not loop. Other editors are restored through
  // ShowState.
  if (!session_.SetField(key, text, &why)) {
    // Refused as typed: the field keeps what it had.
    SetStatus(why);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      const int cursor = line->cursorPosition();
      line->setText(session_.EditedText(key));
      line->setCursorPosition(qMax(0, cursor - 1));
    } else {
      ShowState();
    }
  }
}

// A new password reaches the session only when both boxes match and SetField accepts it; every
// other case reverts it. Typing "ab" in the first box and "a" in the second keeps it reverted
// until the second also reads "ab".
void frmUnitSettings::PasswordEdited() {
  const QString a = txtNewPassword->text();
  const QString b = txtConfirmPassword->text();
  if (a.isEmpty() && b.isEmpty()) {
    session_.RevertField(uf::kPassword);
    return;
  }
  QString why;
  if (a != b) {
    session_.RevertField(uf::kPassword);
    SetStatus(tr("the two passwords differ"));
  } else if (!session_.SetField(uf::kPassword, a, &why)) {
    session_.RevertField(uf::kPassword);
    SetStatus(why);
  }
}

// The grid is rebuilt only when the list of field keys changes, for example on the first read.
// Before any read both lists are empty, so nothing is built.
void frmUnitSettings::ShowState() {
  const bool read = session_.HasRead();
  QStringList keys;
  if (read)
    for (const UnitFieldInfo& f : session_.Fields()) keys << f.key;
  if (keys != builtKeys_) {
    builtKeys_ = keys;
    BuildFields();
  }
  const QStringList changed = session_.ChangedFields();
  mapping_ = true;
  for (auto it = editors.cbegin(); it != editors.cend(); ++it) {
    const QString text = session_.EditedText(it.key());
    QWidget* w = it.value();
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
      // Set only when the text differs, since setText would move the cursor of the box being typed
      // in to its end.
      if (line->text() != text) line->setText(text);
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
      box->setChecked(text == QLatin1String("on"));
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // A text that is not among the choices gives index -1, which leaves the combo box blank.
      combo->setCurrentIndex(combo->findText(text));
    } else if (auto* dt = qobject_cast<QDateTimeEdit*>(w)) {
      // The clock editor always shows the unit's running clock, not the session's edited text.
      dt->setDateTime(session_.UnitClockNow());
    }
    // Bold marks each field that differs from what was read.
    QFont f = w->font();
    f.setBold(changed.contains(it.key()));
    w->setFont(f);
  }
  // The password boxes are cleared only when no password change is pending, both boxes match and
  // neither has focus. A mismatched pair being typed is therefore kept.
  if (txtNewPassword && !changed.contains(uf::kPassword) && txtNewPassword->text() == txtConfirmPassword->text() &&
      !txtNewPassword->hasFocus() && !txtConfirmPassword->hasFocus()) {
    txtNewPassword->clear();
    txtConfirmPassword->clear();
  }
  mapping_ = false;
  // Apply is enabled only after a read with at least one pending change.
  cmdApply->setEnabled(read && !changed.isEmpty());
  for (QWidget* w : {static_cast<QWidget*>(cmdSave), static_cast<QWidget*>(cmdLoad),
                     static_cast<QWidget*>(cmdCompare), static_cast<QWidget*>(cmdCopy)})
    w->setEnabled(read);
}

void frmUnitSettings::reject() {
  // Not while an exchange runs inside this window's wait.
  if (busy_ == 0) QDialog::reject();
}

void frmUnitSettings::cmdRead_Click() {
  lblClockNote->clear();
  // busy_ stays raised for the whole read, so the window cannot be closed during it.
  const Busy busy(this);
  const UnitResult r = session_.Read();
  SetStatus(r.ok() ? tr("Read at %1").arg(session_.ReadTime().toString(QStringLiteral("HH:mm:ss"))) : r.text);
}

void frmUnitSettings::cmdApply_Click() {
  if (!session_.IsChanged()) return;
  lblClockNote->clear();
  UnitResult r;
  {
    const Busy busy(this);
    // The guard's scope ends before the status is set, so the window can close again as soon as
    // the exchange returns.
    r = session_.Apply();
  }
  SetStatus(r.text);
  lblClockNote->setText(r.clockNote);
}

void frmUnitSettings::cmdSave_Click() {
  const UnitTarget& t = session_.Target();
  // The suggested file name is made from the unit's serial, its host and the date of the read.
  const QString path = Dialog(this, QFileDialog::AcceptSave,
                              settingsfile::DefaultName(t.serial, t.host, session_.ReadTime().date()));
  if (path.isEmpty()) return;
  QString why;
  // The password goes into the file only when the check box is ticked.
  if (settingsfile::Save(path, settingsfile::FromSession(session_, chkIncludePassword->isChecked()), &why))
    SetStatus(tr("Saved to %1").arg(QFileInfo(path).fileName()));
  else
    SetStatus(why);
}

void frmUnitSettings::cmdLoad_Click() {
  const QString path = Dialog(this, QFileDialog::AcceptOpen, QString());
  if (path.isEmpty()) return;
  QString why;
  const auto backup = settingsfile::Load(path, &why);
  // The password stays as it is: a file never changes it unseen.
  if (!backup || !session_.LoadValues(backup->fields, false, &why)) {
    SetStatus(why);
    return;
  }
  // Counts the fields that now differ from the unit after the loaded values were applied.
  const int n = session_.ChangedFields().size();
  SetStatus(tr("Loaded %1: %2 field(s) differ from the unit").arg(QFileInfo(path).fileName()).arg(n));
}

void frmUnitSettings::cmdCompare_Click() {
  // Entry 0 is the settings file, and entry k stands for others_[k-1].
  QStringList items{tr("A settings file...")};
  for (const UnitTarget& t : others_) items << t.host + (t.serial.isEmpty() ? QString() : ", " + t.serial);
  QInputDialog ask(this);
  ask.setWindowTitle(tr("Compare"));
  ask.setLabelText(tr("Compare this unit with:"));
  ask.setComboBoxItems(items);
  ask.setComboBoxEditable(false);
  if (ExecReturningFocus(ask, this) != QDialog::Accepted) return;
  const int k = items.indexOf(ask.textValue());
  if (k == 0) {
    const QString path = Dialog(this, QFileDialog::AcceptOpen, QString());
    if (path.isEmpty()) return;
    QString why;
    const auto backup = settingsfile::Load(path, &why);
    if (!backup) {
      SetStatus(why);
      return;
    }
    ShowCompare(QFileInfo(path).fileName(), backup->fields);
    return;
  }
  // A temporary session reads the other unit, and its step messages appear in this window's status
  // line.
  UnitSettings other;
  connect(&other, &UnitSettings::Message, this, [this](const QString& m) { SetStatus(m); });
  other.SetTarget(others_[k - 1]);
  UnitResult r;
  {
    const Busy busy(this);
    r = other.Read();
  }
  if (!r.ok()) {
    SetStatus(others_[k - 1].host + QStringLiteral(": ") + r.text);
    return;
  }
  // Both sides are taken with the same Values arguments, so CompareValues gets values of the same
  // shape.
  ShowCompare(others_[k - 1].host, other.Values(false, true));
}

void frmUnitSettings::ShowCompare(const QString& otherName, const UnitFieldValues& other) {
  const QList<CompareRow> rows = CompareValues(session_.Values(false, true), other);
  QDialog d(this);
  d.setObjectName("dlgCompare");
  d.setWindowTitle(tr("Compare %1 with %2").arg(session_.Target().host, otherName));
  auto* layout = new QVBoxLayout(&d);
  // One table row per compared field. The fourth column shows "differs", or the row's note when
  // the values match.
  auto* table = new QTableWidget(int(rows.size()), 4, &d);
  table->setObjectName("tblCompare");
  table->setHorizontalHeaderLabels({tr("Field"), session_.Target().host, otherName, tr("Difference")});
  int differ = 0;
  for (int i = 0; i < rows.size(); ++i) {
    const CompareRow& r = rows[i];
    const QStringList cells{r.label, r.mine, r.theirs, r.differs ? tr("differs") : r.note};
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      QFont f = item->font();
      f.setBold(r.differs);
      item->setFont(f);
      table->setItem(i, c, item);
    }
    // Adding the bool adds 1 for each differing row.
    differ += r.differs;
  }
  table->resizeColumnsToContents();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(table);
  auto* summary = new QLabel(differ == 0 ? tr("No field differs") : tr("%1 field(s) differ").arg(differ), &d);
  summary->setObjectName("lblCompareSummary");
  layout->addWidget(summary);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Close, &d);
  connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  layout->addWidget(box);
  d.resize(640, 480);
  ExecReturningFocus(d, this);
}

void frmUnitSettings::cmdCopy_Click() {
  // The copy dialog shares busy_, so it also refuses to close while a copy runs.
  CopyDialog d(this, busy_);
  d.setObjectName("dlgCopy");
  d.setWindowTitle(tr("Copy settings of %1 to units").arg(session_.Target().host));
  auto* layout = new QVBoxLayout(&d);
  const QList<std::pair<UnitFieldGroup, QString>> groupCaptions{
      {UnitFieldGroup::Clock, tr("&Clock from this PC")},
      {UnitFieldGroup::ZoneAndDaylight, tr("Time &zone and daylight saving")},
      {UnitFieldGroup::Formats, tr("Time and date &formats")},
      {UnitFieldGroup::Display, tr("&Display options")},
      {UnitFieldGroup::KeyboardLock, tr("&Keyboard lock")},
      {UnitFieldGroup::AlarmLatch, tr("&Alarm latch mode")},
      {UnitFieldGroup::Titles, tr("Camera &titles")}};
  QList<QCheckBox*> groupBoxes;
  for (const auto& [group, caption] : groupCaptions) {
    auto* c = new QCheckBox(caption, &d);
    // Only the clock group starts ticked.
    c->setChecked(group == UnitFieldGroup::Clock);
    if (group == UnitFieldGroup::Clock) c->setObjectName("chkCopyClock");
    layout->addWidget(c);
    groupBoxes << c;
  }
  auto* units = new QTableWidget(int(others_.size()), 2, &d);
  units->setObjectName("tblCopyUnits");
  units->setHorizontalHeaderLabels({tr("Unit"), tr("Result")});
  for (int i = 0; i < others_.size(); ++i) {
    auto* item = new QTableWidgetItem(others_[i].host + (others_[i].serial.isEmpty() ? QString() : ", " + others_[i].serial));
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // The unit with this window's host and port starts unticked, and every other unit starts
    // ticked.
    item->setCheckState(others_[i].host == session_.Target().host && others_[i].port == session_.Target().port
                            ? Qt::Unchecked
                            : Qt::Checked);
    units->setItem(i, 0, item);
    units->setItem(i, 1, new QTableWidgetItem);
  }
  units->horizontalHeader()->setStretchLastSection(true);
  auto* unitsLabel = new QLabel(tr("&Units (Space ticks or unticks one):"), &d);
  unitsLabel->setBuddy(units);
  layout->addWidget(unitsLabel);
  layout->addWidget(units);
  auto* buttons = new QHBoxLayout;
  auto* start = new QPushButton(tr("&Start"), &d);
  start->setObjectName("cmdCopyStart");
  auto* cancel = new QPushButton(tr("Ca&ncel"), &d);
  auto* close = new QPushButton(tr("Close"), &d);
  cancel->setEnabled(false);
  for (QPushButton* b : {start, cancel, close}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  // Lets Cancel reach the copy while Run is still inside the start handler. It is reset to null
  // once Run returns.
  UnitCopy* running = nullptr;
  connect(close, &QPushButton::clicked, &d, &QDialog::reject);
  connect(cancel, &QPushButton::clicked, &d, [&running] {
    if (running) running->Cancel();
  });
  // Captures the dialog's locals by reference, which is valid because the dialog runs and closes
  // inside this function.
  connect(start, &QPushButton::clicked, &d, [&, this] {
    QSet<UnitFieldGroup> groups;
    for (int i = 0; i < groupCaptions.size(); ++i)
      if (groupBoxes[i]->isChecked()) groups.insert(groupCaptions[i].first);
    QList<UnitTarget> targets;
    QList<int> rowsOf;
    for (int i = 0; i < others_.size(); ++i)
      if (units->item(i, 0)->checkState() == Qt::Checked) {
        targets << others_[i];
        rowsOf << i;
        // Ticked rows are marked "waiting" before the check for an empty selection below.
        units->item(i, 1)->setText(tr("waiting"));
      }
    // With no unit or no group ticked, nothing is sent.
    if (targets.isEmpty() || groups.isEmpty()) return;
    UnitCopy copy(session_.Values(false), groups);
    connect(&copy, &UnitCopy::PasswordChanged, this, &frmUnitSettings::PasswordChanged);
    // The copy numbers targets by their place in its own list, and rowsOf maps that number back to
    // the table row.
    connect(&copy, &UnitCopy::Started, &d, [&](int i) { units->item(rowsOf[i], 1)->setText(tr("writing...")); });
    connect(&copy, &UnitCopy::Finished, &d, [&](int i, const UnitResult& r) {
      // A Checked outcome shows as "checked"; any other outcome shows the result's text.
      units->item(rowsOf[i], 1)->setText(r.outcome == UnitOutcome::Checked ? tr("checked") : r.text);
    });
    running = &copy;
    start->setEnabled(false);
    cancel->setEnabled(true);
    {
      // The busy guard keeps both dialogs open while Run talks to the units.
      const Busy busy(this);
      copy.Run(targets);
    }
    running = nullptr;
    start->setEnabled(true);
    cancel->setEnabled(false);
  });
  d.resize(560, 480);
  ExecReturningFocus(d, this);
}

}  // namespace zam
