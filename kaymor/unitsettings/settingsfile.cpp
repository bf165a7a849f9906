/*
 * Turns a unit settings session into a backup record, writes that record as JSON, and reads it
 * back with strict checks. FromSession copies the target's identity, the read time, the field
 * texts and the raw block, zeroing the password bytes when the password is left out. Write builds
 * the JSON; Save writes it through QSaveFile and first restricts the file's permissions when a
 * password field is present. Load caps the file size and passes the bytes to Parse, which checks
 * in turn the format, version, unit, read time, each field, and that any stored block is long
 * enough for every field.
 */
#include "settingsfile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimeZone>

#include <cmath>
#include <sys/stat.h>

#include "comboblock.h"
#include "unitsettings.h"
#include "unitsettingstexts.h"

namespace zam::settingsfile {

namespace texts = unitsettingstexts;
namespace uf = unitfields;

namespace {

// Room for every camera a block can count.
COMBO_BLOCK WidestBlock() {
  // Every other member keeps its default; only the camera count is raised to the largest a block
  // can hold, so that Parse checks field texts against the widest block.
  COMBO_BLOCK b;
  b.Camera.Count = 255;
  return b;
}

// Hex digits of whole bytes, nothing else.
std::optional<QByteArray> FromHex(const QJsonValue& v) {
  if (!v.isString()) return std::nullopt;
  const QString t = v.toString();
  // An odd length and any non-hex character are rejected here, so only exact whole-byte hex
  // reaches fromHex.
  if (t.size() % 2 != 0) return std::nullopt;
  for (QChar c : t)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return std::nullopt;
  return QByteArray::fromHex(t.toLatin1());
}

// The bytes of the data block a field lies in reach this far.
qsizetype BytesNeeded(const QString& key) {
  // A title at index k ends at (k+1) * kTitleLength; for index 2, the block must hold 3 *
  // kTitleLength bytes.
  if (const int k = uf::TitleIndex(key); k >= 0) return qsizetype(k + 1) * uf::kTitleLength;
  if (key == uf::kPassword) return cbo::EthernetPassword + uf::kPasswordLength;
  // Any other key, the clock included, needs the block to reach the Year byte.
  return cbo::Year + 1;  // the clock, and every choice before it
}

// Empty when the block reaches every field of the file.
QString CheckBlock(const QByteArray& data, const UnitFieldValues& fields) {
  // Reports the first field, in the map's key order, that the data is too short for.
  for (auto it = fields.cbegin(); it != fields.cend(); ++it)
    if (data.size() < BytesNeeded(it.key()))
      return QStringLiteral("the block (%1 bytes) is shorter than field %2 needs").arg(data.size()).arg(it.key());
  return QString();
}

}  // namespace

UnitBackup FromSession(const UnitSettings& session, bool withPassword) {
  UnitBackup b;
  b.address = session.Target().host;
  b.model = session.Target().model;
  b.serial = session.Target().serial;
  b.mac = session.Target().mac;
  b.read = session.ReadTime();
  b.fields = session.Values(withPassword);
  b.blockHeader = session.ReceivedHeader();
  b.blockData = session.ReceivedData();
  // Without the password in the file, its bytes are not in the block either.
  if (!withPassword && b.blockData.size() > cbo::EthernetPassword) {
    const qsizetype n = qMin<qsizetype>(uf::kPasswordLength, b.blockData.size() - cbo::EthernetPassword);
    b.blockData.replace(cbo::EthernetPassword, n, QByteArray(n, '\0'));
  }
  return b;
}

QByteArray Write(const UnitBackup& backup) {
  QJsonObject unit{{"address", backup.address}, {"model", backup.model}, {"serial", backup.serial},
                   {"mac", backup.mac}};
  QJsonObject fields;
  for (auto it = backup.fields.cbegin(); it != backup.fields.cend(); ++it) fields.insert(it.key(), it.value());
  // The read time is written with its own UTC offset, so the ISO text carries that offset.
  QJsonObject root{{"format", kFormat},
                   {"version", kVersion},
                   {"unit", unit},
                   {"read", backup.read.toOffsetFromUtc(backup.read.offsetFromUtc()).toString(Qt::ISODate)},
                   {"fields", fields}};
  // A backup without block data gets no "block" key, and Parse accepts files that lack one.
  if (!backup.blockData.isEmpty())
    root.insert(QLatin1String("block"),
                QJsonObject{{"header", QString::fromLatin1(backup.blockHeader.toHex())},
                            {"data", QString::fromLatin1(backup.blockData.toHex())}});
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<UnitBackup> Parse(const QByteArray& bytes, const QString& file, QString* error) {
  // Sets the reason when an error pointer is given, and returns nullopt for the caller to return.
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return std::nullopt;
  };
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
  if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
    // Our own format name in a file that does not parse: damaged rather than foreign.
    if (bytes.contains(kFormat.toLatin1())) return fail(texts::Damaged(file, pe.errorString()));
    return fail(texts::NotASettingsFile(file));
  }
  const QJsonObject root = doc.object();
  if (root.value(QLatin1String("format")).toString() != kFormat) return fail(texts::NotASettingsFile(file));
  const QJsonValue version = root.value(QLatin1String("version"));
  // The version must be a JSON number with no fractional part: 1.5 is reported as damaged, while 2
  // goes on to the other-version message.
  if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()))
    return fail(texts::Damaged(file, QStringLiteral("the version is not a number")));
  if (version.toInt() != kVersion) return fail(texts::OtherVersion(file, version.toInt(), kVersion));

  UnitBackup b;
  const QJsonValue unit = root.value(QLatin1String("unit"));
  if (!unit.isObject()) return fail(texts::Damaged(file, QStringLiteral("the unit is missing")));
  // Each unit entry may be absent, and then reads as empty text, but when present it must be a
  // string.
  for (auto [name, target] : {std::pair{"address", &b.address}, {"model", &b.model}, {"serial", &b.serial},
                              {"mac", &b.mac}}) {
    const QJsonValue v = unit.toObject().value(QLatin1String(name));
    if (!v.isUndefined() && !v.isString())
      return fail(texts::Damaged(file, QStringLiteral("the unit's %1 is not a text").arg(QLatin1String(name))));
    *target = v.toString();
  }
  // A read time that is missing or is not ISO text gives an invalid QDateTime and fails.
  b.read = QDateTime::fromString(root.value(QLatin1String("read")).toString(), Qt::ISODate);
  if (!b.read.isValid()) return fail(texts::Damaged(file, QStringLiteral("the time of the read is missing")));

  const QJsonValue fields = root.value(QLatin1String("fields"));
  if (!fields.isObject()) return fail(texts::Damaged(file, QStringLiteral("the fields are missing")));
  const COMBO_BLOCK widest = WidestBlock();
  const QJsonObject f = fields.toObject();
  for (auto it = f.begin(); it != f.end(); ++it) {
    // One unknown key, non-text value or failed field check rejects the whole file.
    if (!uf::Field(it.key())) return fail(texts::Damaged(file, QStringLiteral("unknown field %1").arg(it.key())));
    if (!it.value().isString())
      return fail(texts::Damaged(file, QStringLiteral("field %1 is not a text").arg(it.key())));
    if (const QString why = uf::Check(widest, it.key(), it.value().toString()); !why.isEmpty())
      return fail(texts::Damaged(file, QStringLiteral("field %1: %2").arg(it.key(), why)));
    b.fields.insert(it.key(), it.value().toString());
  }
  // The clock is the only field the file must contain.
  if (!b.fields.contains(uf::kClock)) return fail(texts::Damaged(file, QStringLiteral("the clock is missing")));

  const QJsonValue block = root.value(QLatin1String("block"));
  if (!block.isUndefined()) {
    const auto header = FromHex(block.toObject().value(QLatin1String("header")));
    const auto data = FromHex(block.toObject().value(QLatin1String("data")));
    // For a block that is not an object, toObject() is empty, so FromHex fails on both values too;
    // either way the file is reported as damaged.
    if (!block.isObject() || !header || !data)
      return fail(texts::Damaged(file, QStringLiteral("the block is not hex text")));
    // The block is checked against the fields already accepted, so it has to reach every field the
    // file lists.
    if (const QString why = CheckBlock(*data, b.fields); !why.isEmpty())
      return fail(texts::Damaged(file, why));
    b.blockHeader = *header;
    b.blockData = *data;
  }
  return b;
}

bool Save(const QString& path, const UnitBackup& backup, QString* error) {
  // QSaveFile writes to a temporary file and replaces path only on commit, so any failure leaves
  // the old file whole.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) {
    if (error) *error = texts::CannotWrite(path, out.errorString());
    return false;
  }
  // A password in the file: its owner only, before a byte of it is written.
  if (backup.fields.contains(uf::kPassword) && ::fchmod(out.handle(), S_IRUSR | S_IWUSR) != 0) {
    out.cancelWriting();
    if (error) *error = texts::CannotWrite(path, QStringLiteral("cannot make it private"));
    return false;
  }
  const QByteArray bytes = Write(backup);
  // A short write fails without attempting commit; a failed commit fails too.
  if (out.write(bytes) != bytes.size() || !out.commit()) {
    if (error) *error = texts::CannotWrite(path, out.errorString());
    return false;
  }
  return true;
}

std::optional<UnitBackup> Load(const QString& path, QString* error) {
  QFile in(path);
  // A settings file is small; anything far larger is not one.
  constexpr qint64 kMaxSize = 1 << 20;
  if (!in.open(QIODevice::ReadOnly)) {
    if (error) *error = texts::CannotRead(path, in.errorString());
    return std::nullopt;
  }
  // A file larger than 1 MiB is reported as not a settings file, without being read.
  if (in.size() > kMaxSize) {
    if (error) *error = texts::NotASettingsFile(path);
    return std::nullopt;
  }
  // Reads at most one byte past the cap. Parse gets only the file name, which it uses in its
  // messages.
  return Parse(in.read(kMaxSize + 1), QFileInfo(path).fileName(), error);
}

QString DefaultName(const QString& serial, const QString& address, const QDate& date) {
  // Each character other than a letter, digit, '-' or '_' becomes '-': the serial "AB 12/3" gives
  // the stem "AB-12-3".
  QString stem = serial.trimmed();
  if (stem.isEmpty()) stem = address.trimmed();
  // Nothing of the name may lead out of the folder chosen.
  for (QChar& c : stem)
    if (!c.isLetterOrNumber() && c != u'-' && c != u'_') c = u'-';
  if (stem.isEmpty()) stem = QStringLiteral("unit");
  return QStringLiteral("%1-%2.%3").arg(stem, date.toString(Qt::ISODate), kSuffix);
}

}  // namespace zam::settingsfile
