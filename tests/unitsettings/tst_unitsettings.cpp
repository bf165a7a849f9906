// The unit settings session against the unit simulator on 127.0.0.1, and
// its backup file.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <ctime>
#include <sys/stat.h>

#include "PingIP.h"
#include "settingsfile.h"
#include "unitfields.h"
#include "unitsettings.h"
#include "unitsimrun.h"

using namespace zam;

namespace {

// Every target in this file points at the loopback address, where each test starts its own
// simulator.
const QString kHost = QStringLiteral("127.0.0.1");

// Builds a target for a running simulator. The serial is fixed to SIMA001 so that the backup file
// name in saveLoadCompare can be predicted, and the password defaults to empty.
UnitTarget TargetOf(const UnitSim& sim, const QString& password = QString()) {
  UnitTarget t;
  t.host = kHost;
  t.port = sim.tcpPort();
  t.password = password;
  t.serial = QStringLiteral("SIMA001");
  return t;
}

// A port on loopback nobody listens on.
quint16 ClosedPort() {
  // Listens on a loopback port the system chooses, keeps its number and closes again, so that
  // nothing answers on the port returned; returns 0 when listening fails.
  QTcpServer s;
  if (!s.listen(QHostAddress::LocalHost)) return 0;
  const quint16 port = s.serverPort();
  s.close();
  return port;
}

// Reads with a fresh session, so the clock comes from a new exchange and not from the session
// under test; invalid when the read fails or the block yields no clock.
QDateTime ReadClock(const UnitTarget& target) {
  UnitSettings s;
  s.SetTarget(target);
  if (!s.Read().ok()) return {};
  return unitfields::ClockOf(s.ReadBlock()).value_or(QDateTime());
}

// Takes this PC's local wall time and relabels it as UTC without shifting it, so that it compares
// second for second with a unit clock, which holds a date and time with no zone: under the +05:30
// zone set in main, 12:00 local stays 12:00, not 06:30.
QDateTime PcLocalNow() {
  const QDateTime l = QDateTime::currentDateTime();
  return QDateTime(l.date(), l.time(), Qt::UTC);
}

// Port 0 lets the simulator pick a free TCP port, read back through tcpPort(); UDP stays off.
const QStringList kSim = {"--tcp", "127.0.0.1:0", "--no-udp"};

}  // namespace

class TestUnitSettings : public QObject {
  Q_OBJECT
 private slots:
  void renameKeepsTheClockRunning();
  void clockFromThisPc();
  void zoneForOffset_data();
  void zoneForOffset();
  void newPasswordLogsIn_data();
  void newPasswordLogsIn();
  void wrongByteIsNamed();
  void saveLoadCompare();
  void copyToUnits();
  void copyCancel();
  void fileRoundTrip();
  void fileRejected_data();
  void fileRejected();
  void passwordFilePrivate();
};

void TestUnitSettings::renameKeepsTheClockRunning() {
  REQUIRE_PING();
  UnitSim sim;
  // An offset of 0 starts the simulated clock at this PC's local time.
  QVERIFY(sim.Start(kSim + QStringList{"--clock-offset", "0"}));
  UnitSettings s;
  s.SetTarget(TargetOf(sim));
  const UnitResult read = s.Read();
  QVERIFY2(read.ok(), qPrintable(read.text));
  QCOMPARE(s.ReadText("camera.2.title"), QStringLiteral("Camera 2"));
  // Kept to check afterwards that the write carried a clock moved on from this value.
  const QDateTime before = *unitfields::ClockOf(s.ReadBlock());

  // Nothing edited: nothing goes to the unit.
  QCOMPARE(s.Apply().outcome, UnitOutcome::NothingChanged);
  // The simulator logs what it receives; an empty match list for this pattern means Apply sent
  // nothing.
  QVERIFY(sim.Messages("tcp", "rx", "ff ff 04 04").isEmpty());

  QString why;
  // Seventeen characters are refused, the same length the file test's "title too long" row
  // rejects.
  QVERIFY(!s.SetField("camera.2.title", QString(17, u'x'), &why));
  // A character the title does not accept is refused, and the reason names that character.
  QVERIFY(!s.SetField("camera.2.title", QStringLiteral("Gate \u20ac"), &why));
  QVERIFY(why.contains(QStringLiteral("\u20ac")));
  QVERIFY(s.SetField("camera.2.title", QStringLiteral("Gate"), &why));
  // The refused texts left nothing changed, so only the accepted title is listed.
  QCOMPARE(s.ChangedFields(), QStringList{"camera.2.title"});

  // Real time passes between read and write, so a clock reset to the moment of the read would fall
  // short of before.addSecs(5).
  constexpr int kWaitS = 5;
  QTest::qWait(kWaitS * 1000);
  const UnitResult r = s.Apply();
  QCOMPARE(r.text, QStringLiteral("Saved and checked"));
  QCOMPARE(r.outcome, UnitOutcome::Checked);

  UnitSettings again;
  again.SetTarget(TargetOf(sim));
  QVERIFY(again.Read().ok());
  QCOMPARE(again.ReadText("camera.2.title"), QStringLiteral("Gate"));
  QCOMPARE(again.ReadText("camera.1.title"), QStringLiteral("Camera 1"));
  // Written with the time passed since the read: not set back to it.
  QVERIFY2(*unitfields::ClockOf(again.ReadBlock()) >= before.addSecs(kWaitS),
           qPrintable(again.ReadText("clock") + " read at first " + unitfields::ClockText(before)));
}

void TestUnitSettings::clockFromThisPc() {
  REQUIRE_PING();
  UnitSim sim;
  // -10800 s puts the simulated clock 3 hours behind this PC, which the clock note reports as 3 h
  // 0 min behind.
  QVERIFY(sim.Start(kSim + QStringList{"--clock-offset", "-10800"}));
  UnitSettings s;
  s.SetTarget(TargetOf(sim));
  QVERIFY(s.Read().ok());
  // The typed zone does not survive: after the clock is taken from this PC, the unit holds the
  // PC's own offset.
  QVERIFY(s.SetField("time_zone", "GMT-05:00"));
  s.SetClockFromPc();
  const UnitResult r = s.Apply();
  QCOMPARE(r.outcome, UnitOutcome::Checked);
  QVERIFY2(r.clockNote.startsWith(QStringLiteral("the unit was 3 h 0 min")) && r.clockNote.endsWith("behind"),
           qPrintable(r.clockNote));

  const QDateTime unit = ReadClock(TargetOf(sim));
  // Up to 2 s is allowed for the time between the write, this read and the PC reading its own
  // clock.
  QVERIFY(qAbs(unit.secsTo(PcLocalNow())) <= 2);
  // This process runs at UTC+05:30 (see main), a zone the unit has.
  QCOMPARE(s.ReadText("time_zone"), QStringLiteral("GMT+05:30"));
}

void TestUnitSettings::zoneForOffset_data() {
  QTest::addColumn<int>("offset");
  QTest::addColumn<int>("zone");  // -1: none
  QTest::newRow("UTC") << 0 << int(GMT_0000);
  // -(3 * 3600 + 1800) is -12600 s, that is -03:30, which must map to its own zone and not to the
  // -03:00 one.
  QTest::newRow("-03:30 after -03:00") << -(3 * 3600 + 1800) << int(GMT_0330N);
  QTest::newRow("-03:00") << -3 * 3600 << int(GMT_0300N);
  QTest::newRow("+08:00") << 8 * 3600 << int(GMT_0080P);
  QTest::newRow("-12:00") << -12 * 3600 << int(GMT_1200N);
  // 5 * 3600 + 2700 is 20700 s, that is +05:45, and like +13:00 it has no zone in the unit, so
  // value_or turns the empty result into -1.
  QTest::newRow("+05:45 none") << 5 * 3600 + 2700 << -1;
  QTest::newRow("+13:00 none") << 13 * 3600 << -1;
}

void TestUnitSettings::zoneForOffset() {
  QFETCH(int, offset);
  QFETCH(int, zone);
  QCOMPARE(unitfields::ZoneForOffset(offset).value_or(-1), zone);
}

void TestUnitSettings::newPasswordLogsIn_data() {
  QTest::addColumn<QString>("rows");
  // The row value goes to the simulator's --combo-rows option; the second row's name says a
  // 240-row block has to grow.
  QTest::newRow("block with a password") << "241";
  QTest::newRow("240 rows: the block grows") << "240";
}

void TestUnitSettings::newPasswordLogsIn() {
  REQUIRE_PING();
  QFETCH(QString, rows);
  UnitSim sim;
  QVERIFY(sim.Start(kSim + QStringList{"--combo-rows", rows, "--password", "ab12"}));
  UnitSettings s;
  // Counts the signal the host uses to store the new password for the target.
  QSignalSpy stored(&s, &UnitSettings::PasswordChanged);
  s.SetTarget(TargetOf(sim, "ab12"));
  QVERIFY(s.Read().ok());
  QString why;
  // A two-character password is refused before anything is sent.
  QVERIFY(!s.SetField("password", "x1", &why));
  QVERIFY(s.SetField("password", "Zq94", &why));
  const UnitResult r = s.Apply();
  QVERIFY2(r.outcome == UnitOutcome::Checked, qPrintable(r.text));
  QCOMPARE(r.newPassword, QStringLiteral("Zq94"));
  QCOMPARE(stored.size(), 1);
  // Index 1 is the signal's second argument, the new password.
  QCOMPARE(stored[0][1].toString(), QStringLiteral("Zq94"));

  UnitSettings next;
  next.SetTarget(TargetOf(sim, "Zq94"));
  QVERIFY(next.Read().ok());
  QCOMPARE(next.ReadText("password"), QStringLiteral("Zq94"));
  // The same session is pointed back at the old password, which the unit no longer accepts.
  next.SetTarget(TargetOf(sim, "ab12"));
  QCOMPARE(next.Read().outcome, UnitOutcome::InvalidPassword);
}

void TestUnitSettings::wrongByteIsNamed() {
  REQUIRE_PING();
  UnitSim sim;
  // With the store-fault option, the readback after the write differs from what was sent in
  // exactly one field.
  QVERIFY(sim.Start(kSim + QStringList{"--clock-offset", "0", "--combo-store-fault", "930"}));
  UnitSettings s;
  s.SetTarget(TargetOf(sim));
  QVERIFY(s.Read().ok());
  QVERIFY(s.SetField("camera.1.title", "Door"));
  const UnitResult r = s.Apply();
  QCOMPARE(r.outcome, UnitOutcome::Differs);
  // Only the damaged field is reported; the edited title came back as written.
  QCOMPARE(r.differing, QStringList{"date_format"});
  // The status text names the field by its label, not by its key.
  QVERIFY2(r.text.contains("Date format"), qPrintable(r.text));
}

void TestUnitSettings::saveLoadCompare() {
  REQUIRE_PING();
  UnitSim a, b;
  QVERIFY(a.Start(kSim + QStringList{"--clock-offset", "0", "--combo-rows", "241"}));
  // -600 s starts unit b ten minutes behind, so its clock compares as earlier than a's.
  QVERIFY(b.Start(kSim + QStringList{"--clock-offset", "-600"}));
  UnitSettings sa, sb;
  sa.SetTarget(TargetOf(a));
  sb.SetTarget(TargetOf(b));
  QVERIFY(sa.Read().ok());
  QVERIFY(sa.SetField("camera.3.title", "Yard"));
  QVERIFY(sa.SetField("date_format", "DD/MM/YY"));
  QVERIFY(sa.SetField("display.last_alarm", "off"));
  QCOMPARE(sa.Apply().outcome, UnitOutcome::Checked);

  QTemporaryDir dir;
  // The expected name holds only serial and date; the host does not appear in it.
  const QString file = dir.filePath(settingsfile::DefaultName("SIMA001", kHost, QDate(2026, 12, 11)));
  QVERIFY(file.endsWith("/SIMA001-2026-12-11.kayset"));
  QString why;
  QVERIFY2(settingsfile::Save(file, settingsfile::FromSession(sa, false), &why), qPrintable(why));
  const auto backup = settingsfile::Load(file, &why);
  QVERIFY2(backup, qPrintable(why));

  // The block as the unit sent it after the write, its password zeroed
  // unless the file is to hold it.
  QCOMPARE(sa.ReceivedData().size(), 241 * 16);
  // 241 rows of 16 bytes make 3856 bytes; row 241 starts at byte 240 * 16 = 3840, where the
  // received block holds "qmpv".
  QCOMPARE(sa.ReceivedData().mid(3840, 4), QByteArray("qmpv"));
  QCOMPARE(backup->blockHeader, sa.ReceivedHeader());
  QCOMPARE(backup->blockData.size(), sa.ReceivedData().size());
  // Offset 2 * 16 is the third row, which holds camera 3's title as written before the save.
  QCOMPARE(backup->blockData.mid(2 * 16, 4), QByteArray("Yard"));
  // Saved without the password, those 4 bytes are zeroed, while every byte before and after
  // matches what the unit sent.
  QCOMPARE(backup->blockData.mid(3840, 4), QByteArray(4, '\0'));
  QCOMPARE(backup->blockData.left(3840), sa.ReceivedData().left(3840));
  QCOMPARE(backup->blockData.mid(3844), sa.ReceivedData().mid(3844));
  // With withPassword true, the saved block is exactly the one received.
  QCOMPARE(settingsfile::FromSession(sa, true).blockData, sa.ReceivedData());

  QVERIFY(sb.Read().ok());
  // A field the unit has no room for: refused, nothing changed.
  UnitFieldValues tooWide = backup->fields;
  tooWide.insert("camera.9.title", "Nine");
  // The one bad key fails the whole load: the valid fields in the same set are not applied either,
  // as the empty ChangedFields shows.
  QVERIFY(!sb.LoadValues(tooWide, false, &why));
  QVERIFY(sb.ChangedFields().isEmpty());

  QVERIFY(sb.LoadValues(backup->fields, false, &why));
  // Only the three fields edited on unit a differ from b's values; the clock is not loaded, so it
  // is not listed.
  QCOMPARE(sb.ChangedFields(), (QStringList{"camera.3.title", "date_format", "display.last_alarm"}));
  QCOMPARE(sb.Apply().outcome, UnitOutcome::Checked);

  // A backup never restores the clock.
  const auto rows = CompareValues(sa.Values(false, true), sb.Values(false, true));
  QStringList differing;
  for (const CompareRow& row : rows) {
    if (row.differs) differing << row.key;
    if (row.key == "clock") QVERIFY2(row.note.endsWith(" earlier"), qPrintable(row.note));
  }
  QCOMPARE(differing, QStringList());
  // Guards against a comparison that passes only because it returned almost no rows.
  QVERIFY(rows.size() > 10);

  // Against the file: only the clock moved, and it never counts.
  QVERIFY(sb.SetField("keyboard_lock", "on"));
  QCOMPARE(sb.Apply().outcome, UnitOutcome::Checked);
  differing.clear();
  // The file's clock is stale by now, yet only the field edited after loading counts as a
  // difference.
  for (const CompareRow& row : CompareValues(sb.Values(false, true), backup->fields))
    if (row.differs) differing << row.key;
  QCOMPARE(differing, QStringList{"keyboard_lock"});
}

void TestUnitSettings::copyToUnits() {
  REQUIRE_PING();
  UnitSim u1, u2, u3;
  for (UnitSim* u : {&u1, &u2, &u3}) QVERIFY(u->Start(kSim + QStringList{"--clock-offset", "-3600"}));
  UnitTarget closed = TargetOf(u1);
  // Same host as u1, but a port with no listener, so this target fails to connect while the others
  // go on.
  closed.port = ClosedPort();
  // u1 appears twice; its second entry must not be written again.
  const QList<UnitTarget> targets{TargetOf(u1), closed, TargetOf(u2), TargetOf(u1), TargetOf(u3)};

  UnitFieldValues source;
  source.insert("time_format", "12h");
  // The title is in the source values but outside the chosen groups, so the units must keep their
  // own.
  source.insert("camera.1.title", "Not copied");
  // The Clock group writes this PC's time; the source holds no clock at all.
  UnitCopy copy(source, {UnitFieldGroup::Clock, UnitFieldGroup::Formats});
  QSignalSpy started(&copy, &UnitCopy::Started);
  const QList<UnitResult> results = copy.Run(targets);
  QCOMPARE(results.size(), targets.size());
  QList<UnitOutcome> outcomes;
  for (const UnitResult& r : results) outcomes << r.outcome;
  QCOMPARE(outcomes, (QList<UnitOutcome>{UnitOutcome::Checked, UnitOutcome::NoConnection, UnitOutcome::Checked,
                                         UnitOutcome::Duplicate, UnitOutcome::Checked}));
  // Five targets but four starts: one target gets its result without Started.
  QCOMPARE(started.size(), 4);
  // The failure text names the port, so the failing entry can be told apart.
  QVERIFY(results[1].text.contains(QString::number(closed.port)));

  for (UnitSim* u : {&u1, &u2, &u3}) {
    UnitSettings s;
    s.SetTarget(TargetOf(*u));
    QVERIFY(s.Read().ok());
    // Each unit, u1 included, now runs on this PC's time within 2 s, although all started an hour
    // behind.
    QVERIFY(qAbs(unitfields::ClockOf(s.ReadBlock())->secsTo(PcLocalNow())) <= 2);
    QCOMPARE(s.ReadText("time_format"), QStringLiteral("12h"));
    QCOMPARE(s.ReadText("camera.1.title"), QStringLiteral("Camera 1"));
    QCOMPARE(u->Messages("tcp", "rx", "ff ff 04 04").size(), 1);  // written once
  }
}

void TestUnitSettings::copyCancel() {
  REQUIRE_PING();
  UnitSim u1, u2;
  QVERIFY(u1.Start(kSim));
  QVERIFY(u2.Start(kSim));
  UnitCopy copy({{"keyboard_lock", "on"}}, {UnitFieldGroup::KeyboardLock});
  // Cancels as soon as the first unit starts, so everything after it should be cancelled.
  connect(&copy, &UnitCopy::Started, &copy, [&copy](int) { copy.Cancel(); });
  const auto results = copy.Run({TargetOf(u1), TargetOf(u2)});
  QCOMPARE(results[0].outcome, UnitOutcome::Checked);  // the unit being written is finished
  QCOMPARE(results[1].outcome, UnitOutcome::Cancelled);
  // The second simulator received no TCP data at all: a cancelled unit is not contacted.
  QVERIFY(u2.Messages("tcp", "rx").isEmpty());
}

void TestUnitSettings::fileRoundTrip() {
  UnitBackup b;
  b.address = kHost;
  b.model = "ZAM4";
  b.serial = "SIMA001";
  b.mac = "00-0A-1B-2C-3D-4E";
  // 19800 s is 5 h 30 min, which the file writes as +05:30 in the read time.
  b.read = QDateTime(QDate(2026, 12, 11), QTime(16, 30, 5), Qt::OffsetFromUTC, 19800);
  // Covers a non-ASCII title, an empty title and the clock, all of which must come back unchanged.
  b.fields = {{"camera.1.title", "Front \u00e9"}, {"camera.2.title", ""}, {"clock", "2026-12-11 16:30:05"},
              {"time_zone", "GMT+05:30"}, {"alarm_latch", "timeout"}};
  const QByteArray bytes = settingsfile::Write(b);
  const QJsonObject root = QJsonDocument::fromJson(bytes).object();
  QCOMPARE(root["format"].toString(), QStringLiteral("kaymor-unit-settings"));
  QCOMPARE(root["version"].toInt(), 1);
  QCOMPARE(root["read"].toString(), QStringLiteral("2026-12-11T16:30:05+05:30"));
  QString why;
  const auto back = settingsfile::Parse(bytes, "f", &why);
  QVERIFY2(back, qPrintable(why));
  QCOMPARE(back->fields, b.fields);
  QCOMPARE(back->read, b.read);
  QCOMPARE(back->serial, b.serial);
  QCOMPARE(back->mac, b.mac);
}

void TestUnitSettings::fileRejected_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("error");
  // head opens a file with everything but the fields; each row appends its own fields and closing
  // braces.
  const QByteArray head = R"({"format": "kaymor-unit-settings", "version": 1, "unit": {"address": "a"},
                              "read": "2026-12-11T16:30:05Z", )";
  const QByteArray clock = R"("clock": "2026-12-11 16:30:05")";
  QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n") << "f is not a unit settings file";
  QTest::newRow("other format") << QByteArray(R"({"format": "x", "version": 1})") << "f is not a unit settings file";
  QTest::newRow("version 2") << QByteArray(R"({"format": "kaymor-unit-settings", "version": 2})")
                             << "f is a unit settings file of version 2; this program reads version 1";
  QTest::newRow("version text") << QByteArray(R"({"format": "kaymor-unit-settings", "version": "1"})")
                                << "f is damaged: the version is not a number";
  // The JSON stops inside the fields, so only the fixed start of the message is given; the
  // parser's detail follows it.
  QTest::newRow("cut short") << (head + R"("fields": {)" + clock) << "f is damaged: ";
  QTest::newRow("no fields") << (head + R"("x": 1})") << "f is damaged: the fields are missing";
  QTest::newRow("no clock") << (head + R"("fields": {}})") << "f is damaged: the clock is missing";
  QTest::newRow("unknown field") << (head + R"("fields": {"volume": "3", )" + clock + "}}")
                                 << "f is damaged: unknown field volume";
  QTest::newRow("zone not the unit's") << (head + R"("fields": {"time_zone": "GMT+05:45", )" + clock + "}}")
                                       << "f is damaged: field time_zone: ";
  QTest::newRow("title too long") << (head + R"("fields": {"camera.1.title": "12345678901234567", )" + clock + "}}")
                                  << "f is damaged: field camera.1.title: ";
  // Camera numbers start at 1, so camera 0 is an unknown field, not a bad value.
  QTest::newRow("title of camera 0") << (head + R"("fields": {"camera.0.title": "a", )" + clock + "}}")
                                     << "f is damaged: unknown field camera.0.title";
  // 30 February is no date, so the clock text is rejected in an otherwise whole file.
  QTest::newRow("bad clock") << (head + R"("fields": {"clock": "2026-02-30 10:00:00"}})")
                             << "f is damaged: field clock: ";
  QTest::newRow("number as text field") << (head + R"("fields": {"keyboard_lock": 1, )" + clock + "}}")
                                        << "f is damaged: field keyboard_lock is not a text";
  const QByteArray fields = R"("fields": {"camera.70.title": "a", )" + clock + "}, ";
  const QByteArray header = "000603e8" + QByteArray(4, '0');
  QTest::newRow("block not hex") << (head + fields + R"("block": {"header": ")" + header + R"(", "data": "0g"}})")
                                 << "f is damaged: the block is not hex text";
  // A single hex digit in the header cannot make a whole byte.
  QTest::newRow("block of half bytes") << (head + fields + R"("block": {"header": "0", "data": "00"}})")
                                       << "f is damaged: the block is not hex text";
  QTest::newRow("block no object") << (head + fields + R"("block": "00"})") << "f is damaged: the block is not hex text";
  // 1000 hex digits decode to 500 bytes, too short to hold the clock field.
  QTest::newRow("block short of the clock")
      << (head + fields + R"("block": {"header": ")" + header + R"(", "data": ")" + QByteArray(1000, '0') + "\"}}")
      << "f is damaged: the block (500 bytes) is shorter than field ";
  // 2000 digits give 1000 bytes, enough for the clock but not for camera 70's title.
  QTest::newRow("block short of a title")
      << (head + fields + R"("block": {"header": ")" + header + R"(", "data": ")" + QByteArray(2000, '0') + "\"}}")
      << "f is damaged: the block (1000 bytes) is shorter than field camera.70.title needs";
}

void TestUnitSettings::fileRejected() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, error);
  QString why;
  QVERIFY(!settingsfile::Parse(bytes, "f", &why));
  // startsWith lets a row give only the start of a message whose end comes from the parser.
  QVERIFY2(why.startsWith(error), qPrintable(why));
}

void TestUnitSettings::passwordFilePrivate() {
  QTemporaryDir dir;
  UnitBackup b;
  b.read = QDateTime::currentDateTime();
  b.fields = {{"clock", "2026-12-11 16:30:05"}};
  const QString plain = dir.filePath("plain.kayset");
  const QString secret = dir.filePath("secret.kayset");
  QString why;
  QVERIFY(settingsfile::Save(plain, b, &why));
  b.fields.insert("password", "Zq94");
  QVERIFY(settingsfile::Save(secret, b, &why));
  struct stat st {};
  QCOMPARE(::stat(QFile::encodeName(secret).constData(), &st), 0);
  // Masking with 0777 keeps only the permission bits; a file holding a password is readable and
  // writable by its owner alone.
  QCOMPARE(int(st.st_mode & 0777), 0600);
  QVERIFY(settingsfile::Load(secret, &why)->fields.contains("password"));
  QVERIFY(!settingsfile::Load(plain, &why)->fields.contains("password"));
  // Not written over a folder that does not exist; clear words, no file.
  QVERIFY(!settingsfile::Save(dir.filePath("none/x.kayset"), b, &why));
  QVERIFY(why.startsWith("Cannot write "));
}

int main(int argc, char** argv) {
  // A fixed UTC offset of +05:30 for this PC's local time (and the simulator's).
  qputenv("TZ", "IST-5:30");
  // Makes the C library read TZ again before Qt or anything else computes local time.
  tzset();
  QCoreApplication app(argc, argv);
  TestUnitSettings t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_unitsettings.moc"
