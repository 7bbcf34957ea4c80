// Fiscal tags: one value built from TagNumber, TagType and the value
// properties; structured tags built member by member; ready TLV bytes sent to
// the open document or bound to its last item; registration tags read back.
#include "classic/ClassicImpl.h"

#include "classic/TypeInRange.h"
#include "printerprotocol/Decimal.h"
#include "printerprotocol/FsCommands.h"
#include "printerprotocol/PrintTableCommands.h"

#include <cstdint>

namespace kkt_driver {

using Impl = classic_interface::Impl;
using oxdrv::tlv::Bytes;

namespace {

// Size in bytes at which the two ready-TLV senders change course under protocol type 0: 249 bytes
// still go in one command, while at 250 FNSendTLV uploads in blocks and FNSendTLVOperation
// refuses.
constexpr std::size_t kUploadThreshold = 250;
constexpr int kTooMuchItemData = -42;

// Tag 1162 whose value begins with one of the prefixes of a marked good.
bool isMarkingProductCode(const Bytes& tlv)
{
    // The tag number comes low byte first, so 1162 (0x048A) is 0x8A, 0x04. The value starts at
    // index 4, after two more header bytes. Requiring 6 bytes keeps both prefix reads in bounds,
    // so empty data simply gives false.
    if (tlv.size() < 6 || tlv[0] != 0x8A || tlv[1] != 0x04)
        return false;
    // The two value bytes are joined high byte first: 0x44, 0x4D becomes 0x444D.
    const unsigned prefix = (unsigned{tlv[4]} << 8) | tlv[5];
    return prefix == 0x444D || prefix == 0x5246 || prefix == 0xC514 || prefix == 0xC51E;
}

} // namespace

std::unique_ptr<oxdrv::tlv::AbstractTLV> Impl::genTlv()
{
    using namespace oxdrv::tlv;
    const auto tag = oxdrv::to_TypeInRange<std::uint16_t, std::int32_t, 0, 65535>(TagNumber.get(), "TagNumber");
    const auto type = oxdrv::to_TypeInRange<int, std::int32_t, 0, 9>(TagType.get(), "TagType");
    // Held unsigned so that one upper bound is enough in the cases below: -1 would become 2^64-1
    // and fail the 8, 16 and 32-bit checks.
    const std::uint64_t integer = TagValueInt.get();
    switch (type) {
    case ttByte:
        if (integer > 0xFF)
            invalidArg("TagValueInt");
        return std::make_unique<UintTLV<unsigned char>>(tag, static_cast<unsigned char>(integer));
    case ttUint16:
        if (integer > 0xFFFF)
            invalidArg("TagValueInt");
        return std::make_unique<UintTLV<unsigned short>>(tag, static_cast<unsigned short>(integer));
    case ttUint32:
        if (integer > 0xFFFFFFFFull)
            invalidArg("TagValueInt");
        return std::make_unique<UintTLV<unsigned int>>(tag, static_cast<unsigned int>(integer));
    case ttVLN:
        return std::make_unique<VlnTlv>(tag, integer);
    case ttFVLN: {
        const double value = oxdrv::to_FloatTypeInRange(TagValueFVLN.get(), 0, oxdrv::kMaxQuantity, "TagValueFVLN");
        // The value travels as a whole number of millionths with 6 as its count of decimals: 1.5
        // is 1500000.
        const auto digits = oxdrv::Decimal::millionths(value);
        return std::make_unique<FvlnTLV>(tag, static_cast<std::uint64_t>(digits.value_or(0)), 6, value);
    }
    case ttBitMask: {
        // The mask is taken from TagValueFVLN, not TagValueInt, and the length picks both the
        // limit and the width. With length 1, 255 fits and 256 is an error; with length 4, 256
        // fits. The casts drop any fraction.
        const int length = TagValueLength.get();
        if (length != 1 && length != 4)
            invalidArg("TagValueLength for ttBitMask must be 1 or 4");
        const double value = oxdrv::to_FloatTypeInRange(TagValueFVLN.get(), 0, length == 1 ? 255.0 : 4294967295.0,
                                                        "TagValueFVLN");
        if (length == 1)
            return std::make_unique<UintTLV<unsigned char>>(tag, static_cast<unsigned char>(value));
        return std::make_unique<UintTLV<unsigned int>>(tag, static_cast<unsigned int>(value));
    }
    case ttUnixTime:
        return std::make_unique<UnixTimeTLV>(tag, static_cast<unsigned int>(static_cast<std::uint64_t>(TagValueDateTime.get())));
    case ttString:
        return StringTLV::make_taginfo_tlv(tag, TagValueStr.get());
    case ttByteArray: {
        const std::string& text = TagValueBin.get();
        // With 1 the text is hexadecimal, so "0A" gives the single byte 0x0A. Otherwise its
        // characters are the bytes, and "0A" gives 0x30, 0x41.
        if (BinaryConversion.get() == 1)
            return std::make_unique<ByteArrayTLV>(tag, oxtools::Encodings::hex_to_data(text));
        return std::make_unique<ByteArrayTLV>(tag, Bytes(text.begin(), text.end()));
    }
    // A type within 0 to 9 that has no case ends here. FNSendTag and FNSendTagOperation turn the
    // null into empty bytes and still run their command.
    default:
        logger->warn("unknown tag type...");
        return nullptr;
    }
}

void Impl::FNSendTag()
{
    const auto value = genTlv();
    run<oxdrv::FsDocTLVWriteCommand>(value ? oxdrv::tlv::TLVUtil::asByteArray(*value) : Bytes{});
}

void Impl::FNSendTagOperation()
{
    const auto value = genTlv();
    const Bytes bytes = value ? oxdrv::tlv::TLVUtil::asByteArray(*value) : Bytes{};
    run<oxdrv::FsOperationTLVWriteCommand>(bytes);
    // Set after the command, so an exception from it leaves the flag as it was. Tags other than
    // 1162 do not touch it.
    if (TagNumber.get() == 1162)
        markedItem = isMarkingProductCode(bytes);
}

void Impl::FNSendTLV()
{
    const Bytes& data = TLVData.get();
    if (ProtocolType.get() != 0 || data.size() < kUploadThreshold) {
        run<oxdrv::FsDocTLVWriteCommand>(data);
        return;
    }
    std::size_t block = 0;
    // Blocks are numbered from 0 and the last one may be short: were a block 100 bytes, 250 would
    // go as 100, 100 and 50.
    for (std::size_t offset = 0; offset < data.size(); offset += oxdrv::UploadDataCommand::kBlockSize, ++block) {
        const std::size_t n = std::min(oxdrv::UploadDataCommand::kBlockSize, data.size() - offset);
        const auto begin = data.begin() + static_cast<std::ptrdiff_t>(offset);
        const auto a = run<oxdrv::UploadDataCommand>(oxdrv::UploadDataType::Tlv, static_cast<std::uint8_t>(block),
                                                     Bytes(begin, begin + static_cast<std::ptrdiff_t>(n)));
        OperatorNumber.set(a.operatorNumber);
    }
    // Carries no data itself: it relies on the blocks uploaded above, so it has to come after the
    // last of them.
    run<oxdrv::FsWriteUploadedTlvCommand>();
}

void Impl::FNSendTLVOperation()
{
    const Bytes& data = TLVData.get();
    // Item data has no upload path here, so large data is refused before anything is sent and
    // markedItem keeps its value.
    if (ProtocolType.get() == 0 && data.size() >= kUploadThreshold)
        throw oxdrv::BadCommandResultException(kTooMuchItemData);
    run<oxdrv::FsOperationTLVWriteCommand>(data);
    markedItem = isMarkingProductCode(data);
}

void Impl::FNBeginSTLVTag()
{
    // openStlv owns the outermost tag and, through it, the nested ones; stlvList holds plain
    // pointers to them, indexed by TagID. On entry TagID names the parent (ignored for the
    // outermost tag), on exit the new tag. The outermost gets 0 and a tag nested in it gets 1; to
    // add a further child to the outermost, the caller must set TagID back to 0.
    auto fresh = std::make_unique<oxdrv::tlv::Stlv>(static_cast<std::uint16_t>(TagNumber.get() & 0xFFFF));
    oxdrv::tlv::Stlv* added = fresh.get();
    if (!openStlv) {
        openStlv = std::move(fresh);
    } else {
        const int id = TagID.get();
        if (id < 0 || id >= static_cast<int>(stlvList.size()))
            invalidArg("TagID");
        stlvList[static_cast<std::size_t>(id)]->add(std::move(fresh));
    }
    stlvList.push_back(added);
    TagID.set(static_cast<std::int32_t>(stlvList.size() - 1));
}

void Impl::FNAddTag()
{
    if (!openStlv)
        throw oxdrv::BadCommandResultException(oxdrv::errc::Unknown, "Call FNBeginSTLVTag first");
    const int id = TagID.get();
    if (id < 0 || id >= static_cast<int>(stlvList.size()))
        invalidArg("TagID");
    const int type = oxdrv::to_TypeInRange<int, std::int32_t, 0, 9>(TagType.get(), "TagType");
    // A nested structured tag needs its own entry in stlvList to be addressed by TagID, which
    // FNBeginSTLVTag alone creates.
    if (type == ttSTLV)
        throw oxdrv::BadCommandResultException(oxdrv::errc::Unknown, "Use FNBeginSTLVTag to add STLV");
    stlvList[static_cast<std::size_t>(id)]->add(genTlv());
}

namespace {

// The finished structured tag into TLVData; the open tags are dropped even
// when the send that follows fails.
void takeStlv(Impl& impl)
{
    if (!impl.openStlv)
        throw oxdrv::BadCommandResultException(oxdrv::errc::Unknown, "Call FNBeginSTLVTag first");
    // The bytes must be made before the reset destroys the tree. The plain pointers in stlvList go
    // first, so none outlives the tags it points to.
    impl.TLVData.set(oxdrv::tlv::TLVUtil::asByteArray(*impl.openStlv));
    impl.stlvList.clear();
    impl.openStlv.reset();
}

} // namespace

void Impl::FNSendSTLVTag()
{
    takeStlv(*this);
    FNSendTLV();
}

void Impl::FNSendSTLVTagOperation()
{
    // The size limit of FNSendTLVOperation applies to the finished tag. When it refuses, the tree
    // is already gone and has to be built again, though its bytes remain in TLVData.
    takeStlv(*this);
    FNSendTLVOperation();
}

void Impl::FNRequestRegistrationTLV()
{
    link();
    // Both numbers are checked before the command runs, so a registration of 256 throws and leaves
    // TLVData unchanged.
    const std::uint8_t registration = oxdrv::byteInRange(RegistrationNumber, "RegistrationNumber");
    const std::uint16_t tag = oxdrv::wordInRange(TagNumber, "TagNumber");
    TLVData.set(run<oxdrv::FsGetRegTagCommand>(registration, tag).tlv);
}

} // namespace kkt_driver
