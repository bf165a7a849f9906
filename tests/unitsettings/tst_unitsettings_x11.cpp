// The unit settings window at the real keyboard window on a private X server
// (Xvfb), driven by real key strokes from xdotool against the simulated
// unit. Skips when Xvfb or xdotool is missing.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "PingIP.h"
#include "eventpump.h"
#include "frmUnitSettings.h"
#include "kaymortest.h"
#include "settingsstore.h"
#include "unitfields.h"
#include "unitsettings.h"
#include "x11fixture.h"

using x11test::Key;
using x11test::Run;

namespace {

namespace uf = zam::unitfields;

bool haveX = false;

void Type(const QString& text) {
  Run({"xdotool", "type", "--delay", "60", text});
  zam::PumpFor(300);
}

bool Focus(QWidget* window) {
  if (!QTest::qWaitForWindowExposed(window)) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    Run({"xdotool", "windowfocus", "--sync", QString::number(window->winId())});
    if (QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 3000)) return true;
  }
  return false;
}

// While alive: once a visible modal T (of that object name, when given) is
// up and ready, gives it the focus and runs work from inside its modal loop,
// so that the keys work presses reach it (a key that opens a further dialog
// returns once that one is closed: its own OnModal drives it). A window left
// open by work is closed, so that a failed step fails the test, not hangs it;
// one that never gets ready is worked on after 30 s all the same.
template <typename T>
class OnModal {
 public:
  OnModal(std::function<void(T*)> work, const QString& name = {}, std::function<bool(T*)> ready = {}) {
    waited_.start();
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, [this, work, name, ready] {
      auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!w || !w->isVisible() || (!name.isEmpty() && w->objectName() != name)) return;
      if (ready && !ready(w) && !waited_.hasExpired(30000)) return;
      timer_.stop();
      if (Focus(w)) {
        ran = true;
        work(w);
      }
      if (QTest::qWaitFor([w] { return !w->isVisible(); }, 3000)) return;
      leftOpen = true;
      static_cast<QDialog*>(w)->reject();
    });
    timer_.start();
  }
  bool ran = false;
  bool leftOpen = false;  // work did not close it

 private:
  QTimer timer_;
  QElapsedTimer waited_;
};

// Alt+T, U in the keyboard window for the unit selected there; work runs
// once the settings window has read the unit. True when it ran and closed
// the window.
bool WithSettingsWindow(kaymortest::Window& win, std::function<void(zam::frmUnitSettings*)> work) {
  if (!Focus(win.w.get())) return false;
  OnModal<zam::frmUnitSettings> open(work, {}, [](zam::frmUnitSettings* w) {
    return w->lblStatus->text().startsWith(QLatin1String("Status: Read at"));
  });
  Key({"alt+t", "u"});
  (void)QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 60000);
  return open.ran && !open.leftOpen;
}

// Presses an access key of the settings window and waits for the status of
// the exchange it starts ("Status: Saved ..." after Apply); the status.
QString PressAndWait(zam::frmUnitSettings* w, const QString& key, const QString& statusStart) {
  Key({key});
  (void)QTest::qWaitFor([&] { return w->lblStatus->text().startsWith(statusStart); }, 30000);
  return w->lblStatus->text();
}

// The file dialog's name field (the focus when it opens), its path typed
// over it and Return.
struct FileChoice {
  QString focused, shownName;
  std::unique_ptr<OnModal<QFileDialog>> onDialog;
  explicit FileChoice(const QString& path) {
    onDialog = std::make_unique<OnModal<QFileDialog>>([this, path](QFileDialog*) {
      if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        focused = line->objectName();
        shownName = line->text();
      }
      Key({"ctrl+a"});
      Type(path);
      Key({"Return"});
    });
  }
};

// Address-book entries on 127.0.0.1 at these ports, serials SIM0001,
// SIM0002, ... (the book's order), with the first one selected.
void SeedEntries(const QList<quint16>& ports) {
  kaymortest::SeedTcpEntry(ports.first());
  zam::SaveSetting("IPAddressList", "Total", QString::number(ports.size()));
  for (int i = 1; i < ports.size(); ++i)
    zam::SaveSetting("IPAddressList", QStringLiteral("IP%1").arg(i),
                     QStringLiteral("127.0.0.1,ZAM4,SIM%1,qmpv,%2").arg(i + 1, 4, 10, QLatin1Char('0')).arg(ports[i]));
}

// Selects entry index of the address box by keys: Alt+I, Down.
bool SelectEntry(kaymortest::Window& win, int index) {
  if (!Focus(win.w.get())) return false;
  Key({"alt+i"});
  while (win.w->cboComPort->currentIndex() < index) {
    const int was = win.w->cboComPort->currentIndex();
    Key({"Down"});
    if (win.w->cboComPort->currentIndex() == was) return false;
  }
  return win.w->cboComPort->currentIndex() == index;
}

zam::UnitTarget At(quint16 port, const QString& password = QStringLiteral("qmpv")) {
  return {"127.0.0.1", password, port, {}, {}, {}};
}

// The unit's clock as a fresh read finds it; invalid when it cannot be read.
QDateTime UnitClock(quint16 port) {
  zam::UnitSettings s;
  s.SetTarget(At(port));
  if (!s.Read().ok()) return {};
  return uf::ParseClockText(s.ReadText(uf::kClock)).value_or(QDateTime());
}

// This PC's local time as a unit holds it (a date and time, no zone).
QDateTime PcClock() {
  const QDateTime now = QDateTime::currentDateTime();
  return QDateTime(now.date(), now.time(), Qt::UTC);
}

// A port on 127.0.0.1 that nothing listens on.
quint16 ClosedPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

}  // namespace

class TestUnitSettingsX11 : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (!haveX) QSKIP("needs Xvfb and xdotool (apt-get install xvfb xdotool)");
    QString a = QStringLiteral("127.0.0.1");
    if (!zam::PingAddress(a).contains(QLatin1String("IP Success")))
      QSKIP("the combo-block control pings first, and this user may not ping 127.0.0.1");
  }
  void init() { kaymortest::ResetSettings(); }

  // Alt+T, U opens the window, which reads; a title typed and Alt+A write
  // and check it, seconds after the read: the unit's clock goes on from
  // where it was, not back to the moment of the read.
  void renameCameraByKeys() {
    kaymortest::UnitSim sim;
    QVERIFY(sim.Start({"--type", "4", "--clock-offset", "0"}));
    kaymortest::SeedTcpEntry(sim.tcpPort);
    kaymortest::Window win;
    QVERIFY(win.Load());

    constexpr int kWaitSeconds = 4;
    QString title, readStatus, appliedStatus, focusedEditor;
    bool applyBefore = true, applyAfterEdit = false;
    QDateTime clockRead;
    QVERIFY(WithSettingsWindow(win, [&](zam::frmUnitSettings* w) {
      title = w->windowTitle();
      readStatus = w->lblStatus->text();
      applyBefore = w->cmdApply->isEnabled();
      clockRead = uf::ClockOf(w->Session().ReadBlock()).value_or(QDateTime());
      zam::PumpFor(kWaitSeconds * 1000);
      Key({"alt+2"});
      if (QWidget* f = QApplication::focusWidget()) focusedEditor = f->objectName();
      Key({"ctrl+a"});
      Type("Gate");
      applyAfterEdit = w->cmdApply->isEnabled();
      appliedStatus = PressAndWait(w, "alt+a", "Status: Saved");
      Key({"Escape"});
    }));

    QCOMPARE(title, QStringLiteral("Unit Settings - 127.0.0.1"));
    QVERIFY2(readStatus.startsWith("Status: Read at"), qPrintable(readStatus));
    QVERIFY(!applyBefore);
    QCOMPARE(focusedEditor, QStringLiteral("camera.2.title"));
    QVERIFY(applyAfterEdit);
    QCOMPARE(appliedStatus, QStringLiteral("Status: Saved and checked"));

    zam::UnitSettings check;
    check.SetTarget(At(sim.tcpPort));
    QVERIFY(check.Read().ok());
    QCOMPARE(check.ReadText("camera.2.title"), QStringLiteral("Gate"));
    QVERIFY(clockRead.isValid());
    const QDateTime after = uf::ParseClockText(check.ReadText(uf::kClock)).value_or(QDateTime());
    QVERIFY2(after >= clockRead.addSecs(kWaitSeconds),
             qPrintable(clockRead.toString(Qt::ISODate) + " read, " + after.toString(Qt::ISODate) + " after"));
  }

  // Alt+P, Alt+A on a unit 3 hours behind: the unit keeps this PC's time
  // and the window says how far off it was.
  void clockFromThisPcByKeys() {
    kaymortest::UnitSim sim;
    QVERIFY(sim.Start({"--type", "4", "--clock-offset", "-10800"}));
    kaymortest::SeedTcpEntry(sim.tcpPort);
    kaymortest::Window win;
    QVERIFY(win.Load());

    QString status, note;
    QDateTime shownBefore;
    QVERIFY(WithSettingsWindow(win, [&](zam::frmUnitSettings* w) {
      shownBefore = w->dtClock->dateTime();
      Key({"alt+p"});
      status = PressAndWait(w, "alt+a", "Status: Saved");
      note = w->lblClockNote->text();
      Key({"Escape"});
    }));
    QVERIFY2(qAbs(shownBefore.secsTo(PcClock()) - 10800) <= 5, qPrintable(shownBefore.toString(Qt::ISODate)));
    QCOMPARE(status, QStringLiteral("Status: Saved and checked"));
    QVERIFY2(QRegularExpression("^the unit was (3 h 0 min [0-5] s|2 h 59 min 5[5-9] s) behind").match(note).hasMatch(),
             qPrintable(note));
    const QDateTime unit = UnitClock(sim.tcpPort);
    QVERIFY(unit.isValid());
    QVERIFY2(qAbs(unit.secsTo(PcClock())) <= 3, qPrintable(unit.toString(Qt::ISODate)));
  }

  // A new password typed twice and Alt+A: the unit takes it, the entry
  // stores it, and the keyboard window's Connect logs in with it.
  void newPasswordThenConnect() {
    kaymortest::UnitSim sim;
    QVERIFY(sim.Start({"--type", "4"}));
    kaymortest::SeedTcpEntry(sim.tcpPort);
    kaymortest::Window win;
    QVERIFY(win.Load());

    QString status;
    QVERIFY(WithSettingsWindow(win, [&](zam::frmUnitSettings* w) {
      Key({"alt+n"});
      Type("Zq94");
      Key({"alt+w"});
      Type("Zq94");
      status = PressAndWait(w, "alt+a", "Status: Saved");
      Key({"Escape"});
    }));
    QCOMPARE(status, QStringLiteral("Status: Saved and checked"));
    QCOMPARE(zam::GetSetting("IPAddressList", "IP0", QString()),
             QStringLiteral("127.0.0.1,ZAM4,SIM0001,Zq94,%1").arg(sim.tcpPort));
    zam::UnitSettings old;
    old.SetTarget(At(sim.tcpPort));
    QCOMPARE(old.Read().outcome, zam::UnitOutcome::InvalidPassword);

    // Back in the keyboard window, whose Connect uses the entry as stored.
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == win.w.get(); }, 3000));
    Key({"alt+c"});
    QVERIFY2(QTest::qWaitFor([&] { return win.Session().IsConnected(); }, 15000), qPrintable(win.Status()));
    QCOMPARE(win.w->txtPassword->text(), QStringLiteral("Zq94"));
  }

  // Alt+S saves the first unit to a file; on the second unit Alt+L loads it
  // and Alt+A writes it; Alt+O compares with the first unit and with the
  // file: only the clocks are apart.
  void saveLoadCompareByKeys() {
    kaymortest::UnitSim first, second;
    QVERIFY(first.Start({"--type", "4"}));
    QVERIFY(second.Start({"--type", "4"}));
    {
      zam::UnitSettings s;
      s.SetTarget(At(first.tcpPort));
      QVERIFY(s.Read().ok());
      QVERIFY(s.SetField("camera.1.title", "Lobby"));
      QVERIFY(s.SetField("camera.4.title", "Dock 4"));
      QVERIFY(s.SetField("time_format", s.ReadText("time_format") == "24h" ? "12h" : "24h"));
      QCOMPARE(s.Apply().outcome, zam::UnitOutcome::Checked);
    }
    SeedEntries({first.tcpPort, second.tcpPort});
    kaymortest::Window win;
    QVERIFY(win.Load());
    QTemporaryDir folder;
    const QString path = folder.filePath("first.kayset");

    QString saved;
    FileChoice save(path);
    QVERIFY(WithSettingsWindow(win, [&](zam::frmUnitSettings* w) {
      Key({"alt+s"});
      saved = w->lblStatus->text();
      Key({"Escape"});
    }));
    QCOMPARE(save.focused, QStringLiteral("fileNameEdit"));
    QCOMPARE(save.shownName, QStringLiteral("SIM0001-%1.kayset").arg(QDate::currentDate().toString(Qt::ISODate)));
    QCOMPARE(saved, QStringLiteral("Status: Saved to first.kayset"));

    QVERIFY(SelectEntry(win, 1));
    QString loaded, applied;
    bool applyAfterLoad = false;
    QStringList marked;  // the editors shown bold: differing from the unit
    FileChoice load(path);
    struct Compared {
      QStringList differing;
      QString clockNote, summary;
    };
    QList<Compared> compares;
    QVERIFY(WithSettingsWindow(win, [&](zam::frmUnitSettings* w) {
      QCOMPARE(w->Session().Target().port, second.tcpPort);
      Key({"alt+l"});
      loaded = w->lblStatus->text();
      applyAfterLoad = w->cmdApply->isEnabled();
      for (auto it = w->editors.cbegin(); it != w->editors.cend(); ++it)
        if (it.value()->font().bold()) marked << it.key();
      applied = PressAndWait(w, "alt+a", "Status: Saved");
      // With the first unit (the item after the file), then with the file.
      for (int item : {1, 0}) {
        OnModal<QInputDialog> choose([item](QInputDialog*) {
          for (int k = 0; k < item; ++k) Key({"Down"});
          Key({"Return"});
        });
        const auto compareFile = item == 0 ? std::make_unique<FileChoice>(path) : nullptr;
        Compared c;
        OnModal<QDialog> table(
            [&c](QDialog* d) {
              const auto* t = d->findChild<QTableWidget*>("tblCompare");
              for (int r = 0; r < t->rowCount(); ++r) {
                if (t->item(r, 3)->text() == QLatin1String("differs")) c.differing << t->item(r, 0)->text();
                if (t->item(r, 0)->text() == QLatin1String("Clock")) c.clockNote = t->item(r, 3)->text();
              }
              c.summary = d->findChild<QLabel*>("lblCompareSummary")->text();
              Key({"Escape"});
            },
            "dlgCompare");
        Key({"alt+o"});
        compares << c;
      }
      Key({"Escape"});
    }));
    QVERIFY2(loaded.startsWith("Status: Loaded first.kayset: 3 field(s) differ"), qPrintable(loaded));
    QVERIFY(applyAfterLoad);
    marked.sort();
    QCOMPARE(marked, (QStringList{"camera.1.title", "camera.4.title", "time_format"}));
    QCOMPARE(applied, QStringLiteral("Status: Saved and checked"));
    QCOMPARE(compares.size(), 2);
    for (const Compared& c : compares) {
      QCOMPARE(c.differing, QStringList());
      QCOMPARE(c.summary, QStringLiteral("No field differs"));
      QVERIFY(!c.clockNote.isEmpty());
    }
    zam::UnitSettings a, b;
    a.SetTarget(At(first.tcpPort));
    b.SetTarget(At(second.tcpPort));
    QVERIFY(a.Read().ok() && b.Read().ok());
    QCOMPARE(b.ReadText("camera.1.title"), QStringLiteral("Lobby"));
    QCOMPARE(b.ReadText("camera.4.title"), QStringLiteral("Dock 4"));
    QCOMPARE(b.ReadText("time_format"), a.ReadText("time_format"));
  }

  // Alt+Y: the clock from this PC to the units ticked, one of them not
  // listening and one unticked by keys: a result per unit, the reachable
  // ones on this PC's time, the unticked one untouched.
  void copyClockToUnits() {
    kaymortest::UnitSim source, two, four, five;
    QVERIFY(source.Start({"--type", "4"}));
    for (kaymortest::UnitSim* s : {&two, &four, &five}) QVERIFY(s->Start({"--type", "4", "--clock-offset", "-10800"}));
    const quint16 closed = ClosedPort();
    SeedEntries({source.tcpPort, two.tcpPort, closed, four.tcpPort, five.tcpPort});
    kaymortest::Window win;
    QVERIFY(win.Load());

    bool clockTicked = false;
    QStringList ticked, results;
    QVERIFY(WithSettingsWindow(win, [&](zam::frmUnitSettings* w) {
      OnModal<QDialog> copy(
          [&](QDialog* d) {
            auto* units = d->findChild<QTableWidget*>("tblCopyUnits");
            const auto* clock = d->findChild<QCheckBox*>("chkCopyClock");
            // The fifth unit out: Alt+U, down to it, Space.
            Key({"alt+u"});
            while (units->currentRow() < 4 && units->currentRow() >= 0) Key({"Down"});
            Key({"space"});
            clockTicked = clock->isChecked();
            for (int r = 0; r < units->rowCount(); ++r)
              if (units->item(r, 0)->checkState() == Qt::Checked) ticked << units->item(r, 0)->text();
            Key({"alt+s"});
            (void)QTest::qWaitFor([d] { return d->findChild<QPushButton*>("cmdCopyStart")->isEnabled(); }, 60000);
            for (int r = 0; r < units->rowCount(); ++r) results << units->item(r, 1)->text();
            Key({"Escape"});
          },
          "dlgCopy");
      Key({"alt+y"});
      Key({"Escape"});
      Q_UNUSED(w);
    }));
    QVERIFY(clockTicked);
    QCOMPARE(ticked, (QStringList{"127.0.0.1, SIM0002", "127.0.0.1, SIM0003", "127.0.0.1, SIM0004"}));
    QCOMPARE(results, (QStringList{"", "checked", QStringLiteral("No connection to 127.0.0.1 at port %1").arg(closed),
                                   "checked", ""}));
    for (kaymortest::UnitSim* s : {&two, &four}) {
      const QDateTime unit = UnitClock(s->tcpPort);
      QVERIFY2(unit.isValid() && qAbs(unit.secsTo(PcClock())) <= 3, qPrintable(unit.toString(Qt::ISODate)));
    }
    QVERIFY(qAbs(UnitClock(five.tcpPort).secsTo(PcClock()) - 10800) <= 5);
  }

  // Not for RS-232: disabled, and the tooltip says why.
  void disabledForSerial() {
    kaymortest::UnitSim sim;
    QVERIFY(sim.Start({"--type", "4"}));
    kaymortest::SeedTcpEntry(sim.tcpPort);
    kaymortest::Window win;
    QVERIFY(win.Load());
    win.w->UpdateUnitSettingsItem();
    QVERIFY(win.w->mnuToolsUnitSettings->isEnabled());
    win.Choose(win.w->cboCommType, win.w->cboCommType->itemText(0));
    win.w->UpdateUnitSettingsItem();
    QVERIFY(!win.w->mnuToolsUnitSettings->isEnabled());
    QVERIFY(win.w->mnuToolsUnitSettings->toolTip().contains("RS-232"));
  }
};

KAYMOR_X11_TEST_MAIN(TestUnitSettingsX11, haveX)

#include "tst_unitsettings_x11.moc"
