#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Writes compact JSON text straight from values, without building a
// document first: the text QJsonDocument writes in its compact form for the
// same values (UTF-8; quote, backslash and control characters escaped; whole
// numbers as integers, other numbers in their shortest exact form, a number
// that is not finite as null), except that an object's keys stay in the order
// they were written. For forms written often (a queued fiscal task), where
// building a QJsonObject costs many times the text itself.
//
//     JsonWriter json;
//     json.beginObject().key("kind").value(2).key("sum").value(qint64(100)).endObject();
//     json.text(); // {"kind":2,"sum":100}
//
// The caller writes a well-formed sequence (a key before each value of an
// object, every begin ended); the writer only places the commas.
//
// compact() writes a whole document: the very text of
// QJsonDocument::toJson(QJsonDocument::Compact), in a fraction of its time
// (no text of its own per string, no growing in the middle).
class JsonWriter
{
public:
    // QJsonDocument::toJson(QJsonDocument::Compact) of the document or object.
    static QByteArray compact(const QJsonDocument& document);
    static QByteArray compact(const QJsonObject& object);

    // A writer writes in the buffer the thread's last one left (up to 64 KiB
    // of it) and gives it back when it goes: a text then costs one allocation
    // of its own size, where a new buffer would grow a few times on the way.
    JsonWriter();
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    JsonWriter& beginObject() { return open('{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('['); }
    JsonWriter& endArray() { return close(']'); }
    // A key of the object open now: a literal (UTF-8) of the caller's code.
    JsonWriter& key(const char* name);
    // A key of the object open now, from a text.
    JsonWriter& key(const QString& name);
    JsonWriter& value(const QString& text);
    JsonWriter& value(bool flag);
    JsonWriter& value(int number) { return value(qint64(number)); }
    JsonWriter& value(qint64 number);
    JsonWriter& value(double number);
    // An object, array or value written whole in its compact form.
    JsonWriter& value(const QJsonObject& object);
    JsonWriter& value(const QJsonArray& array);
    JsonWriter& value(const QJsonValue& value);

    // The text written so far, a copy of its own.
    QByteArray text() const;

private:
    // The comma before a value or key that is not the first of its container.
    void separate();
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);

    // Room for `most` more bytes after the text; where to write them.
    char* room(qsizetype most);
    // Ends what room() began: the text ends where the writing did.
    void endAt(const char* at) { m_used = at - m_text.constData(); }
    void put(char byte);
    void put(QByteArrayView bytes);
    // The text; the writer is empty after it.
    QByteArray take();

    // The text is the first m_used bytes; the bytes after them are room for
    // what comes next.
    QByteArray m_text;
    qsizetype m_used = 0;
    // Whether the next value or key is the first of the container open now.
    bool m_first = true;
    // After a key: its value follows without a comma.
    bool m_afterKey = false;
};
