// ThingType::unserialize: one record of the legacy thing-type file.
#include <algorithm>
#include <array>
#include <cstring>

#include "assets/assetsgame.h"
#include "assets/thingtype.h"
#include "base/log/filestream.h"
#include "base/stdext/exception.h"

namespace {

// Turns one binary record of the legacy file into the fields of a ThingType. unserialize first
// offers the bytes ahead to readCommonRecord, which parses the usual shape with few bounds checks;
// when that answers 0, readRecord starts again at the record's first byte with a checked cursor.
// Both paths use the same translation tables and must store the same result for the same bytes, so
// a change to one belongs in the other too. The order of a record is fixed: attributes up to the
// end code, frame header, optional timing, sprite ids. Creatures with frame groups repeat the last
// three per group, and combineFrameGroups then brings groups of different sizes to one size.
constexpr size_t MAX_SPRITES = 4096;
// The count is tested after an attribute is read, so 254 attributes followed by the end code pass
// and the 255th attribute already fails.
constexpr int MAX_ATTRIBUTES = 255;

// The attribute numbering of each client-version range, onto today's codes.
constexpr uint8_t translateAttr(uint8_t c, uint16_t version)
{
    // Ranges are tested from the newest down. Here 16, 35 and 254 have targets of their own and
    // must be picked out before the shift; other codes above 16 drop by one, so 17 becomes 16 and
    // 34 becomes 33.
    if (version >= 1000) {
        if (c == 16)
            return ThingAttrNoMoveAnimation;
        if (c == 254)
            return ThingAttrUsable;
        if (c == 35)
            return ThingAttrDefaultAction;
        return c > 16 ? c - 1 : c;
    }
    if (version >= 860)
        return c;
    if (version >= 780) {
        // Code 8 leaves the run and the codes above it close the gap: 9 becomes 8, while 7 stays
        // 7.
        if (c == 8)
            return ThingAttrChargeable;
        return c > 8 ? c - 1 : c;
    }
    if (version >= 755)
        return c == 23 ? uint8_t(ThingAttrFloorChange) : c;
    if (version >= 740) {
        // Codes 1 to 15 move up by one, then 6 and 7 change places: 4 becomes 5, 5 becomes 6 and
        // ends as 7, 6 becomes 7 and ends as 6.
        if (c >= 1 && c <= 15) {
            ++c;
            if (c == 6 || c == 7)
                c = c == 6 ? 7 : 6;
            return c;
        }
        switch (c) {
            case 16: return ThingAttrLight;
            case 17: return ThingAttrFloorChange;
            case 18: return ThingAttrFullGround;
            case 19: return ThingAttrElevation;
            case 20: return ThingAttrDisplacement;
            case 22: return ThingAttrMinimapColor;
            case 23: return ThingAttrRotateable;
            case 24: return ThingAttrLyingCorpse;
            case 25: return ThingAttrHangable;
            case 26: return ThingAttrHookSouth;
            case 27: return ThingAttrHookEast;
            case 28: return ThingAttrAnimateAlways;
            // Codes without a case, such as 0 and 21, keep their number.
            default: return c;
        }
    }
    return c;
}

// translateAttr of every code byte for each version range, and the flag bit
// of every code: one load each per attribute of tens of thousands of records.
using CodeTable = std::array<uint8_t, 256>;

constexpr CodeTable translationOf(uint16_t version)
{
    CodeTable table{};
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = translateAttr(uint8_t(c), version);
    return table;
}

// One table per range, each built from the lowest version of its range; translateAttr only
// compares versions with these bounds, so that version stands for the whole range. The order must
// match FROM in translationFor, with the table for versions below 740 last.
constexpr CodeTable TRANSLATIONS[] = {translationOf(1000), translationOf(860), translationOf(780),
                                      translationOf(755),  translationOf(740), translationOf(0)};

const CodeTable& translationFor(uint16_t version)
{
    constexpr uint16_t FROM[] = {1000, 860, 780, 755, 740};
    // FROM descends, so the first bound that is not above the version names its range: 772 fails
    // 1000, 860 and 780, passes 755 and takes the table at index 3.
    for (size_t i = 0; i < std::size(FROM); ++i)
        if (version >= FROM[i])
            return TRANSLATIONS[i];
    return TRANSLATIONS[std::size(FROM)];
}

// A format without a table of its own pays for the range search on each record. The returned
// pointer stays valid in that case because the tables are static.
const uint8_t* codesOf(const DatFormat& format)
{
    return format.attributeCodes ? format.attributeCodes : translationFor(format.clientVersion).data();
}

// A negative entry marks a code that has no flag bit, which is why the element type is signed.
constexpr std::array<int8_t, 256> BITS = [] {
    std::array<int8_t, 256> bits{};
    for (int c = 0; c < 256; ++c)
        bits[size_t(c)] = int8_t(thingAttrBit(uint8_t(c)));
    return bits;
}();

// The flag of each attribute code as a mask, 0 for codes without a bit.
constexpr std::array<uint64_t, 256> MASKS = [] {
    std::array<uint64_t, 256> masks{};
    // The sign is tested first because a shift by a negative count is undefined, and the 1 is 64
    // bits wide so that bits above 31 can be reached.
    for (size_t c = 0; c < 256; ++c)
        masks[c] = BITS[c] >= 0 ? uint64_t(1) << BITS[c] : 0;
    return masks;
}();

// Fields follow each other without padding, so p may be at an odd address; memcpy reads there
// without an alignment fault. The bytes are taken in host order and nothing is bounds-checked: the
// caller must have proved that they exist.
uint16_t loadU16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

uint32_t loadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The ids of a group checked as one run; a cut run is read id by id, so the
// ids before the cut stay and the error is the stream's.
template<typename Id>
[[gnu::always_inline]] inline void readIds(FileStreamCursor& in, uint32_t* ids, size_t count)
{
    // One check covers the whole run, after which the unchecked reads cannot pass the end of the
    // data.
    if (in.holds<Id>(count)) {
        for (size_t i = 0; i < count; ++i)
            ids[i] = in.getUnchecked<Id>();
        return;
    }
    for (size_t i = 0; i < count; ++i)
        ids[i] = sizeof(Id) == 4 ? in.getU32() : in.getU16();
}

} // namespace

// Takes the settings and the translation table once, so that a loader of many records can pass the
// same format to each unserialize call instead of asking for the features again.
DatFormat DatFormat::current()
{
    const uint16_t version = assets::game().getClientVersion();
    return {version,
            assets::feature(assets::FeatureFrameGroups),
            assets::feature(assets::FeatureIdleAnimations),
            assets::feature(assets::FeatureSpritesU32),
            assets::feature(assets::FeatureNegativeOffset),
            translationFor(version).data()};
}

void ThingType::unserialize(uint16_t clientId, ThingCategory category, FileStream& stream)
{
    unserialize(clientId, category, stream, DatFormat::current());
}

// Sets the flag of each attribute and consumes its payload until the end code. Flags of attributes
// read before a cut or corrupt spot stay set when an exception leaves this loop.
[[gnu::always_inline]] inline void ThingType::readAttributes(FileStreamCursor& in, const DatFormat& format)
{
    const uint8_t* translation = codesOf(format);
    for (int count = 0;;) {
        const uint8_t code = in.getU8();
        // The end code is compared in its raw form, before translation, because the tables could
        // map it to another number.
        if (code == ThingLastAttr)
            return;
        const uint8_t attr = translation[code];
        // Codes without a flag still go on to the payload step, since their bytes have to be
        // consumed either way.
        if (const int bit = BITS[attr]; bit >= 0)
            setBit(bit);
        readAttributePayload(attr, in, format);
        if (++count == MAX_ATTRIBUTES) [[unlikely]]
            throw stdext::exception("corrupt data (id: {}, category: {}, count: {}, lastAttr: {})", m_id,
                                    int(m_category), count, int(attr));
    }
}

// Consumes exactly the bytes that belong to the attribute. One that falls to the default case has
// no payload; if it did carry bytes, they would be taken for the next codes and the rest of the
// record would be misread.
[[gnu::always_inline]] inline void ThingType::readAttributePayload(uint8_t attr, FileStreamCursor& in, const DatFormat& format)
{
    switch (attr) {
        case ThingAttrGround: m_groundSpeed = in.getU16(); break;
        case ThingAttrWritable:
        case ThingAttrWritableOnce: extra().maxTextLength = in.getU16(); break;
        case ThingAttrLight:
            // The value takes two bytes in the record but only its low byte is kept, so 0x0107 is
            // stored as 7. The other narrowed fields work the same way.
            m_light.intensity = uint8_t(in.getU16());
            m_light.color = uint8_t(in.getU16());
            break;
        case ThingAttrDisplacement:
            // Before 755 the attribute is a bare flag with no bytes behind it, so the shift is
            // fixed and nothing may be read.
            if (format.clientVersion < 755) {
                m_displacement = {8, 8};
            } else if (format.negativeOffset) {
                // The signed read turns the bytes of 0xFFF8 into -8, where the unsigned one below
                // gives 65528.
                m_displacement.x = in.getI16();
                m_displacement.y = in.getI16();
            } else {
                m_displacement.x = in.getU16();
                m_displacement.y = in.getU16();
            }
            break;
        case ThingAttrElevation: m_elevation = uint8_t(in.getU16()); break;
        case ThingAttrMinimapColor: m_minimapColor = uint8_t(in.getU16()); break;
        case ThingAttrLensHelp: m_lensHelp = uint8_t(in.getU16()); break;
        case ThingAttrCloth: m_clothSlot = uint8_t(in.getU16()); break;
        case ThingAttrMarket: {
            MarketData& market = extra().marketData;
            market.category = uint8_t(in.getU16());
            market.tradeAs = in.getU16();
            market.showAs = in.getU16();
            // The name has a length of its own, so FileStream reads it; the two numbers after it
            // can only be found once it is consumed.
            market.name = in.throughStream([](FileStream& s) { return s.getString(); });
            market.restrictVocation = in.getU16();
            market.requiredLevel = in.getU16();
            break;
        }
        case ThingAttrDefaultAction: extra().defaultAction = uint8_t(in.getU16()); break;
        default: break;
    }
}

// Reads one header, its timing and its ids, appending the ids to those of earlier groups. Size,
// layers and patterns are overwritten by each group, real size keeps the maximum and phases add
// up. The returned shape lets combineFrameGroups find this group's ids again.
[[gnu::always_inline]] inline ThingType::GroupShape ThingType::readFrameGroup(bool hasGroupType, FileStreamCursor& in, const DatFormat& format)
{
    // The header is checked once and read into locals. A header that is cut
    // is read field by field, so the fields before the cut are kept.
    constexpr size_t MAX_HEADER = 9;
    uint8_t groupType = 0;
    uint8_t phases = 0;
    if (in.holds<uint8_t>(MAX_HEADER)) {
        groupType = hasGroupType ? in.getUnchecked<uint8_t>() : 0;
        const uint8_t width = in.getUnchecked<uint8_t>();
        const uint8_t height = in.getUnchecked<uint8_t>();
        const uint8_t realSize = width > 1 || height > 1 ? in.getUnchecked<uint8_t>() : 0;
        const uint8_t layers = in.getUnchecked<uint8_t>();
        const uint8_t px = in.getUnchecked<uint8_t>();
        const uint8_t py = in.getUnchecked<uint8_t>();
        // Before 755 there is no z byte; 1 keeps the products over the patterns right.
        const uint8_t pz = format.clientVersion >= 755 ? in.getUnchecked<uint8_t>() : 1;
        phases = in.getUnchecked<uint8_t>();
        m_size = {width, height};
        m_realSize = std::max(m_realSize, realSize);
        m_layers = layers;
        m_numPatternX = px;
        m_numPatternY = py;
        m_numPatternZ = pz;
    } else {
        groupType = hasGroupType ? in.getU8() : 0;
        const uint8_t width = in.getU8();
        const uint8_t height = in.getU8();
        m_size = {width, height};
        if (width > 1 || height > 1)
            m_realSize = std::max(m_realSize, in.getU8());
        m_layers = in.getU8();
        m_numPatternX = in.getU8();
        m_numPatternY = in.getU8();
        m_numPatternZ = format.clientVersion >= 755 ? in.getU8() : 1;
        phases = in.getU8();
    }
    // Added, not assigned, so that the phases of all groups follow each other in one animation
    // range. readRecord sets the sum to 0 first.
    m_animationPhases += phases;
    const uint8_t width = uint8_t(m_size.width());
    const uint8_t height = uint8_t(m_size.height());

    // Only animated groups carry timing.
    if (phases > 1 && format.idleAnimations) {
        auto animator = std::make_unique<Animator>();
        // The timing lies between header and ids, so it has to be consumed here even when the
        // group type is neither 0 nor 1 and the animator is then dropped.
        in.throughStream([&](FileStream& s) { animator->unserialize(phases, s); });
        if (groupType == 1)
            m_animator = std::move(animator);
        else if (groupType == 0)
            m_idleAnimator = std::move(animator);
    }

    // In 64 bits: seven byte factors can pass 2^32 and wrap under the cap.
    const uint64_t count = uint64_t(width) * height * m_layers * m_numPatternX * m_numPatternY * m_numPatternZ * phases;
    // The cap covers all groups of the type together and allows exactly 4096. It is tested before
    // the resize, so a corrupt shape cannot ask for a huge allocation. A 2x2 frame with 2 layers,
    // patterns 4x3x1 and 3 phases needs 4 * 2 * 12 * 3 = 288 ids.
    if (m_spritesIndex.size() + count > MAX_SPRITES)
        throw stdext::exception("a thing type has more than 4096 sprites");
    const size_t first = m_spritesIndex.size();
    m_spritesIndex.resize(first + count);
    uint32_t* ids = m_spritesIndex.data() + first;
    if (format.spritesU32)
        readIds<uint32_t>(in, ids, count);
    else
        readIds<uint16_t>(in, ids, count);
    return {Size(width, height), count};
}

// Most records: attributes of fixed payloads, one group without timing, the
// whole record in memory. Read with one check an attribute, one for the
// header and one for the ids, on local copies of the position and the flags.
// Any other record answers 0 before a sprite is stored; what was written by
// then the careful path writes again with the same values.
[[gnu::always_inline]] inline size_t ThingType::readCommonRecord(const uint8_t* const begin, size_t size,
                                                                 ThingCategory category, const DatFormat& format)
{
    if (category == ThingCategoryCreature && format.frameGroups)
        return 0;
    const uint8_t* const end = begin + size;
    const uint8_t* p = begin;
    const uint8_t* const translation = codesOf(format);
    // Collected in a local and stored only on success, so a record handed to the careful path has
    // not changed m_flags.
    uint64_t flags = m_flags;
    // The longest fixed payload is two u16.
    constexpr ptrdiff_t MAX_ATTRIBUTE = 1 + 4;
    for (int count = 0;;) {
        // Covers the code and the longest payload at once, so the loads in the switch need no
        // check of their own. An attribute with a longer payload must raise this bound or answer
        // 0.
        if (end - p < MAX_ATTRIBUTE)
            return 0;
        const uint8_t code = *p++;
        if (code == ThingLastAttr)
            break;
        const uint8_t attr = translation[code];
        flags |= MASKS[attr];
        switch (attr) {
            case ThingAttrGround: m_groundSpeed = loadU16(p); p += 2; break;
            case ThingAttrLight:
                m_light.intensity = uint8_t(loadU16(p));
                m_light.color = uint8_t(loadU16(p + 2));
                p += 4;
                break;
            case ThingAttrDisplacement:
                if (format.clientVersion < 755) {
                    m_displacement = {8, 8};
                } else {
                    const uint16_t x = loadU16(p), y = loadU16(p + 2);
                    // Both forms load the same two bytes; the cast alone decides whether the high
                    // bit is a sign.
                    m_displacement.x = format.negativeOffset ? int16_t(x) : x;
                    m_displacement.y = format.negativeOffset ? int16_t(y) : y;
                    p += 4;
                }
                break;
            case ThingAttrElevation: m_elevation = uint8_t(loadU16(p)); p += 2; break;
            case ThingAttrMinimapColor: m_minimapColor = uint8_t(loadU16(p)); p += 2; break;
            case ThingAttrLensHelp: m_lensHelp = uint8_t(loadU16(p)); p += 2; break;
            case ThingAttrCloth: m_clothSlot = uint8_t(loadU16(p)); p += 2; break;
            // These need the extra data or, for the market, a string of variable length, so the
            // whole record goes to the careful path.
            case ThingAttrWritable:
            case ThingAttrWritableOnce:
            case ThingAttrMarket:
            case ThingAttrDefaultAction: return 0;
            default: break;
        }
        if (++count == MAX_ATTRIBUTES) [[unlikely]]
            return 0;
    }

    constexpr ptrdiff_t MAX_HEADER = 8;
    if (end - p < MAX_HEADER)
        return 0;
    const uint8_t width = p[0];
    const uint8_t height = p[1];
    const bool large = width > 1 || height > 1;
    const uint8_t realSize = large ? p[2] : 0;
    p += 2 + large;
    // Layers, x, y and z patterns; before 755 there is no z byte.
    uint32_t shape;
    // Four one-byte fields in one load, with layers in the lowest byte; the shifts below rely on a
    // little-endian host. For versions before 755 the fourth byte is already the phase count,
    // still covered by the header check.
    std::memcpy(&shape, p, 4);
    if (format.clientVersion >= 755) {
        p += 4;
    } else {
        // Replaces the phase byte by a z pattern of 1 and steps over three bytes only. Bytes 1, 4,
        // 2, 3 load as 0x03020401 and become 0x01020401: one layer, patterns 4x2x1, and 3 is read
        // next as the phases.
        shape = (shape & 0x00FFFFFF) | 0x01000000;
        p += 3;
    }
    const uint8_t phases = *p++;
    if (phases > 1 && format.idleAnimations)
        return 0;
    const uint64_t frames = shape == 0x01010101 ? 1
                                                : uint64_t(shape & 0xFF) * (shape >> 8 & 0xFF) * (shape >> 16 & 0xFF)
                                                      * (shape >> 24);
    const uint64_t count = uint64_t(width) * height * phases * frames;
    const size_t idBytes = format.spritesU32 ? 4 : 2;
    // The cap comes first, so count is small by the time it is multiplied by the id size. From
    // here on nothing can fail and the results may be stored.
    if (m_spritesIndex.size() + count > MAX_SPRITES || uint64_t(end - p) < count * idBytes)
        return 0;

    m_flags = flags;
    m_size = {width, height};
    m_realSize = std::max(m_realSize, realSize);
    m_layers = uint8_t(shape);
    m_numPatternX = uint8_t(shape >> 8);
    m_numPatternY = uint8_t(shape >> 16);
    m_numPatternZ = uint8_t(shape >> 24);
    // Assigned, since such a record has a single group; the careful path reaches the same value
    // from 0.
    m_animationPhases = phases;
    uint32_t* ids = m_spritesIndex.extend(count);
    if (format.spritesU32) {
        for (size_t i = 0; i < count; ++i)
            ids[i] = loadU32(p + 4 * i);
    } else if (count == 1) {
        ids[0] = loadU16(p);
    } else {
        for (size_t i = 0; i < count; ++i)
            ids[i] = loadU16(p + 2 * i);
    }
    p += count * idBytes;
    // Never 0 on success, because the end code alone takes a byte, so 0 is free to mean that the
    // record was not handled.
    return size_t(p - begin);
}

void ThingType::unserialize(uint16_t clientId, ThingCategory category, FileStream& stream, const DatFormat& format)
{
    m_null = false;
    m_id = clientId;
    m_category = category;
    const std::span<const uint8_t> bytes = FileStreamCursor::bytesAhead(stream);
    // The stream moves only after success. On 0 it still stands at the first byte of the record,
    // where readRecord has to begin.
    if (const size_t used = readCommonRecord(bytes.data(), bytes.size(), category, format)) [[likely]] {
        FileStreamCursor::skip(stream, used);
        // One texture slot per phase; getTexture treats a phase beyond the slots as out of range.
        m_textureData.resize(m_animationPhases);
        return;
    }
    readRecord(category, stream, format);
}

// The careful path's steps are inlined into one function so that the cursor
// lives in registers: it is not passed by reference, and the type's byte
// stores do not make its position reload.
void ThingType::readRecord(ThingCategory category, FileStream& stream, const DatFormat& format)
{
    FileStreamCursor in(stream);
    readAttributes(in, format);

    // readFrameGroup adds to this, so phases left from an earlier read would be counted again.
    m_animationPhases = 0;
    if (!(category == ThingCategoryCreature && format.frameGroups)) {
        readFrameGroup(false, in, format);
    } else {
        const int groupCount = in.getU8();
        // Usually one or two groups, kept on the stack: a load reads tens of
        // thousands of records.
        GroupShape few[2];
        std::vector<GroupShape> many;
        GroupShape* groups = few;
        if (groupCount > 2) {
            many.resize(size_t(groupCount));
            groups = many.data();
        }
        for (int i = 0; i < groupCount; ++i)
            groups[i] = readFrameGroup(true, in, format);
        combineFrameGroups(std::span<const GroupShape>(groups, size_t(groupCount)));
    }
    m_textureData.resize(m_animationPhases);
}

// readFrameGroup leaves the size of the last group in m_size. That is right for one group or for
// equal groups; otherwise the largest size has to hold for all frames, as one index formula serves
// the whole type.
void ThingType::combineFrameGroups(std::span<const GroupShape> groups)
{
    if (groups.size() < 2)
        return;
    Size largest(0, 0);
    bool allEqual = true;
    for (const GroupShape& g : groups) {
        largest = largest.expandedTo(g.size);
        allEqual = allEqual && g.size == groups.front().size;
    }
    if (allEqual)
        return;
    m_size = largest;
    const uint64_t expected = uint64_t(largest.area()) * m_layers * m_numPatternX * m_numPatternY * m_numPatternZ
                              * m_animationPhases;
    // The ids already fill the larger shape, so there is nothing to widen.
    if (expected == m_spritesIndex.size())
        return;

    // Each frame of a smaller group becomes a frame of the full size, row by
    // row as getSpriteIndex reads it, its own ids at the top left, 0 elsewhere.
    std::vector<uint32_t> combined;
    size_t next = 0;
    for (const GroupShape& g : groups) {
        const uint64_t cell = uint64_t(std::max(g.size.area(), 0));
        // Frames of full size are copied unchanged. An empty cell is caught here as well, because
        // the frame count below divides by it.
        if (g.size == largest || cell == 0) {
            combined.insert(combined.end(), m_spritesIndex.begin() + next, m_spritesIndex.begin() + next + g.sprites);
            next += g.sprites;
            continue;
        }
        // Only positions inside the group's own size take the next id: a 1x1 frame with id 7
        // widened to 2x2 becomes 7, 0, 0, 0. With four such frames and 128 ids of 2x2 frames, 132
        // ids grow to 16 + 128 = 144.
        for (uint64_t frame = 0; frame < g.sprites / cell; ++frame)
            for (int y = 0; y < largest.height(); ++y)
                for (int x = 0; x < largest.width(); ++x)
                    combined.push_back(x < g.size.width() && y < g.size.height() ? m_spritesIndex[next++] : 0);
    }
    // Widened frames can pass the cap that each group kept on its own.
    if (combined.size() > MAX_SPRITES)
        throw stdext::exception("a thing type has more than 4096 sprites");
    m_spritesIndex = combined;
}
