#pragma once
// A key a keystroke listener asks the registry for, (iisi), as the reader watch's tests and their
// stand-in reader pass it on the bus.
#include <QDBusArgument>
#include <QMetaType>
#include <QString>

struct ListenedKey {
  int code = 0, sym = 0;
  QString text;
  int state = 0;
};
Q_DECLARE_METATYPE(ListenedKey)

inline QDBusArgument& operator<<(QDBusArgument& out, const ListenedKey& k) {
  out.beginStructure();
  out << k.code << k.sym << k.text << k.state;
  out.endStructure();
  return out;
}
inline const QDBusArgument& operator>>(const QDBusArgument& in, ListenedKey& k) {
  in.beginStructure();
  in >> k.code >> k.sym >> k.text >> k.state;
  in.endStructure();
  return in;
}
