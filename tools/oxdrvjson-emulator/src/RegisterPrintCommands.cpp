/*
 * Covers printing, data uploads, graphics and the device tables. Printed matter becomes text
 * passed to print(), with bracketed marks for feeds, barcodes and pictures. Uploads go into
 * m_upload, where buffer 0 feeds the 2D barcode and buffer 1 the uploaded tags of the fiscal
 * storage, so the upload has to come first. Table commands look up the table and field
 * descriptions in m_tables before they touch a cell.
 */
#include "Register.h"

#include "TextCodec.h"

#include <algorithm>

namespace emu {

namespace {
// Shortest text field a print line may carry; shorter text must be padded by the client.
constexpr size_t kMinLine = 40;
// Size of an upload block, used both to store a block and to find where a barcode's data begins.
constexpr size_t kUploadBlock = 64;
constexpr uint16_t kGraphicsLines = 1200;
} // namespace

void Register::cmdPrintLine(Request& rq, Answer& a)
{
    uint8_t flags = rq.u8();
    uint8_t font = rq.u8();
    Bytes text = rq.rest();
    if (font < 1 || font > fontCount() || text.size() < kMinLine)
        throw CommandError{err::BadParams};
    (void)flags;
    // Text ends at the first zero byte, so "ABC" followed by 37 zeros passes the length check and
    // prints three characters. Without a zero the whole field is printed.
    auto zero = std::find(text.begin(), text.end(), 0);
    print(TextCodec::cp1251ToUtf8(std::string(text.begin(), zero)));
    a.u8(static_cast<uint64_t>(m_operator));
}

void Register::cmdFeed(Request& rq, Answer& a)
{
    rq.u8();
    uint8_t lines = rq.u8();
    rq.end();
    print("[feed " + std::to_string(lines) + "]");
    a.u8(static_cast<uint64_t>(m_operator));
}

void Register::cmdFinishDocument(Request& rq, Answer& a)
{
    uint8_t mode = rq.u8();
    rq.end();
    print("[finish " + std::to_string(mode) + "]");
    a.u8(static_cast<uint64_t>(m_operator));
}

void Register::cmdContinuePrinting(Request& rq, Answer& a)
{
    rq.end();
    // Lifts the wait that holds back the printing commands.
    m_awaitContinue = false;
    a.u8(static_cast<uint64_t>(m_operator));
}

void Register::cmdFontParameters(Request& rq, Answer& a)
{
    uint8_t font = rq.u8();
    rq.end();
    if (font < 1 || font > fontCount())
        throw CommandError{err::BadParams};
    if (font == 1)
        a.u16(576).u8(12).u8(24).u8(fontCount());
    else
        a.u16(576).u8(24).u8(45).u8(fontCount());
}

void Register::cmdPrintBarcode(Request& rq, Answer& a)
{
    uint64_t code = rq.sum();
    rq.end();
    print("[barcode " + std::to_string(code) + "]");
    a.u8(static_cast<uint64_t>(m_operator));
}

void Register::cmdPrint2DBarcode(Request& rq, Answer& a)
{
    uint8_t type = rq.u8();
    uint16_t length = rq.u16();
    uint8_t startBlock = rq.u8();
    uint8_t p[5];
    for (uint8_t& v : p)
        v = rq.u8();
    uint8_t alignment = rq.u8();
    rq.end();
    // The data starts on a block boundary: block 2 is byte 128, so a length of 100 needs at least
    // 228 bytes uploaded.
    const size_t start = static_cast<size_t>(startBlock) * kUploadBlock;
    if (length == 0 || start + length > m_upload[0].size())
        throw CommandError{err::BadParams};
    std::string data(m_upload[0].begin() + static_cast<std::ptrdiff_t>(start),
                     m_upload[0].begin() + static_cast<std::ptrdiff_t>(start + length));
    // The low six bits are the type and bit 6 marks a delayed print: 0x43 is type 3, delayed.
    print("[2d barcode type " + std::to_string(type & 0x3F) + (type & 0x40 ? " delayed" : "") + " align "
          + std::to_string(alignment) + ": " + data + "]");
    a.u8(static_cast<uint64_t>(m_operator));
    // The five parameters go back as they were received; the emulator does not use them for the
    // picture.
    for (uint8_t v : p)
        a.u8(v);
    a.u16(200).u16(200);
}

void Register::cmdUploadData(Request& rq, Answer& a)
{
    uint8_t type = rq.u8();
    uint8_t block = rq.u8();
    Bytes data = rq.rest();
    // With 128 blocks of 64 bytes a buffer holds at most 8192 bytes.
    if (type > 1 || block >= 128 || data.size() > kUploadBlock)
        throw CommandError{err::BadParams};
    Bytes& buffer = m_upload[type];
    // Block 0 starts a new upload; without this, the tail of a longer earlier one would remain
    // after the new data.
    if (block == 0)
        buffer.clear();
    const size_t start = static_cast<size_t>(block) * kUploadBlock;
    // The buffer only grows. Ten bytes sent as block 3 into an empty buffer make it 202 bytes
    // long, with zeros in the 192 before them; sending an earlier block again keeps the later
    // ones.
    if (buffer.size() < start + data.size())
        buffer.resize(start + data.size(), 0);
    std::copy(data.begin(), data.end(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
    a.u8(static_cast<uint64_t>(m_operator));
}

void Register::cmdLoadGraphics(Request& rq, Answer& a)
{
    uint8_t lineLength = rq.u8();
    uint16_t first = rq.u16();
    uint16_t count = rq.u16();
    uint8_t buffer = rq.u8();
    Bytes data = rq.rest();
    // first + count is computed as int, so two large 16-bit values cannot wrap past the limit. The
    // data may be longer than the lines need, but not shorter.
    if (buffer > 1 || lineLength == 0 || lineLength > 64 || count == 0 || first + count > kGraphicsLines
        || data.size() < static_cast<size_t>(lineLength) * count)
        throw CommandError{err::BadParams};
    // The picture itself is not kept, only how far it reaches: first 100 with count 50 gives 150.
    // A later load of lower lines does not reduce it.
    m_graphicsLines[buffer] = std::max<uint16_t>(m_graphicsLines[buffer], static_cast<uint16_t>(first + count));
    a.u8(static_cast<uint64_t>(m_operator));
}

void Register::cmdPrintGraphics(Request& rq, Answer& a)
{
    uint16_t first = rq.u16();
    uint16_t last = rq.u16();
    rq.u8(); // vertical scale
    uint8_t hScale = rq.u8();
    rq.u8();
    rq.end();
    // The request names no buffer, so the fuller of the two sets the limit.
    uint16_t loaded = std::max(m_graphicsLines[0], m_graphicsLines[1]);
    // A scale of 0 prints unscaled, as 1 does.
    if (first > last || last >= loaded || hScale > 6)
        throw CommandError{err::BadParams};
    // Lines count from 0, so with 150 loaded the last one that can be printed is 149.
    print("[graphics " + std::to_string(first) + ".." + std::to_string(last) + "]");
    a.u8(static_cast<uint64_t>(m_operator));
}

void Register::cmdReadTable(Request& rq, Answer& a)
{
    uint8_t table = rq.u8();
    uint16_t row = rq.u16();
    uint8_t field = rq.u8();
    rq.end();
    const DeviceTables::Table* t = m_tables.table(table);
    if (!t)
        throw CommandError{err::TableUndefined};
    // Rows count from 1. A missing table has its own error, while a bad row or field is BadParams.
    if (row == 0 || row > t->rows || !m_tables.field(table, field))
        throw CommandError{err::BadParams};
    a.bytes(m_tables.cell(table, row, field));
}

void Register::cmdWriteTable(Request& rq, Answer&)
{
    uint8_t table = rq.u8();
    uint16_t row = rq.u16();
    uint8_t field = rq.u8();
    Bytes value = rq.rest();
    const DeviceTables::Table* t = m_tables.table(table);
    if (!t)
        throw CommandError{err::TableUndefined};
    const DeviceTables::Field* f = m_tables.field(table, field);
    if (row == 0 || row > t->rows || !f)
        throw CommandError{err::BadParams};
    // Comes before the checks of the value, so a read-only field reports itself whatever was sent.
    if (f->readOnly)
        throw CommandError{err::FieldReadOnly};
    // Text may be shorter than its field; a number must fill its field exactly.
    if (f->isText) {
        if (value.size() > f->size)
            throw CommandError{err::BadParams};
    } else {
        if (value.size() != f->size)
            throw CommandError{err::BadParams};
        // Numbers are sent low byte first and compared as 64-bit values, hence the cap of eight
        // bytes.
        uint64_t v = getLe(value.data(), std::min<int>(f->size, 8));
        if (v < f->min || v > f->max)
            throw CommandError{err::BadParams};
    }
    m_tables.setCell(table, row, field, value);
}

void Register::cmdTableStructure(Request& rq, Answer& a)
{
    uint8_t table = rq.u8();
    rq.end();
    const DeviceTables::Table* t = m_tables.table(table);
    if (!t)
        throw CommandError{err::TableUndefined};
    a.field(t->name, 40).u16(t->rows).u8(t->fields.size());
}

void Register::cmdFieldStructure(Request& rq, Answer& a)
{
    uint8_t table = rq.u8();
    uint8_t field = rq.u8();
    rq.end();
    if (!m_tables.table(table))
        throw CommandError{err::TableUndefined};
    const DeviceTables::Field* f = m_tables.field(table, field);
    if (!f)
        throw CommandError{err::BadParams};
    // A text field's answer ends here; a number's goes on with its limits.
    a.field(f->name, 40).u8(f->isText ? 1 : 0).u8(f->size);
    if (!f->isText) {
        Bytes min, max;
        putLe(min, f->min, std::min<int>(f->size, 8));
        putLe(max, f->max, std::min<int>(f->size, 8));
        // Each limit takes as many bytes as the field itself: with size 2, a maximum of 1000 is
        // sent as E8 03.
        min.resize(f->size, 0);
        max.resize(f->size, 0);
        a.bytes(min).bytes(max);
    }
}

} // namespace emu
