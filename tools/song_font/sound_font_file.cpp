/*
 * Turns the bytes of a SoundFont 2 file into tables in memory and back again. Reading checks the
 * RIFF header, splits the file into chunks, opens the INFO, sdta and pdta lists and fills one
 * table per pdta chunk; a last pass checks the zone indices and sample bounds, and a failure gives
 * a reason and no font. Writing lays the same chunks down in one fixed order, leaving a gap for
 * each size and filling it once the chunk's body is done. The record readers and the writer loops
 * must name the fields in the same order, for nothing else ties the two directions together. Info
 * texts are kept as raw bytes, and two helpers read and replace them as strings.
 */
#include "sound_font_file.h"

#include <cstring>
#include <string_view>

namespace {
constexpr std::size_t chunk_head = 8;  // name and little-endian size

// Reads little-endian values and steps past them. No method compares at with end, so the caller
// must know beforehand that enough bytes are left: chunks_in checks for a whole chunk head, and
// read_table for whole records.
struct byte_reader {
    const std::uint8_t* at;
    const std::uint8_t* end;
    std::uint32_t u32() {
        // Each byte is widened before its shift, because a top byte of 128 or more shifted by 24
        // would not fit a signed int. The bytes 0x10 0x27 0 0 give 0x2710, or 10000.
        const std::uint32_t value = static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                                    static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
        at += 4;
        return value;
    }
    std::uint16_t u16() {
        const auto value = static_cast<std::uint16_t>(at[0] | at[1] << 8);
        at += 2;
        return value;
    }
    std::uint8_t u8() { return *at++; }
    // Takes the full fixed length, with whatever follows a closing zero, so writing the name back
    // gives the same bytes.
    record_name name() {
        record_name name;
        std::memcpy(name.data(), at, name.size());
        at += name.size();
        return name;
    }
};

// Appends to a vector it does not own, which must outlive it. Chunks may nest, as long as each
// inner one is finished before the one around it.
struct byte_writer {
    std::vector<std::uint8_t>& out;
    void u32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void u16(std::uint16_t value) {
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void u8(std::uint8_t value) { out.push_back(value); }
    void bytes(const void* data, std::size_t count) {
        const auto* from = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), from, from + count);
    }
    void name(const record_name& name) { bytes(name.data(), name.size()); }
    // Starts a chunk; finish() fills in its size and pads it to an even length.
    std::size_t begin(const char* id) {
        bytes(id, 4);
        u32(0);
        // An offset and not a pointer, since the vector may move its bytes as it grows. The caller
        // hands it back to finish().
        return out.size();
    }
    void finish(std::size_t body) {
        // Measured before the padding, so a chunk's size leaves out its own pad byte, while a
        // list's size includes the pad bytes of the chunks inside it.
        const std::size_t size = out.size() - body;
        // The size field is the four bytes just before the body, which begin() set to zero.
        for (std::size_t i = 0; i < 4; ++i) out[body - 4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        if (size & 1) out.push_back(0);
    }
};

// Looks into the bytes being read and copies nothing, so it is valid only while they are.
struct chunk {
    std::string_view id;
    const std::uint8_t* body;
    std::uint32_t size;
};

// The chunks in [at, end), or nothing when one runs past the end.
std::optional<std::vector<chunk>> chunks_in(const std::uint8_t* at, const std::uint8_t* end) {
    std::vector<chunk> found;
    // Fewer than eight bytes at the end can't hold a chunk head, and they are passed over without
    // an error.
    while (end - at >= static_cast<std::ptrdiff_t>(chunk_head)) {
        byte_reader head{at + 4, end};
        const std::uint32_t size = head.u32();
        // Checked before the chunk is recorded, so each chunk in the result lies wholly inside the
        // range and its body can be read up to its size.
        if (static_cast<std::size_t>(end - head.at) < size) return std::nullopt;
        found.push_back({std::string_view(reinterpret_cast<const char*>(at), 4), head.at, size});
        // A body of odd size is followed by a pad byte that its size does not count: after a size
        // of 5 the next chunk begins 6 bytes on.
        at = head.at + size + (size & 1);
    }
    return found;
}

// The first chunk of that name wins. The pointer leads into the given vector and is good only as
// long as that vector is.
const chunk* find_chunk(const std::vector<chunk>& chunks, std::string_view id) {
    for (const chunk& c : chunks)
        if (c.id == id) return &c;
    return nullptr;
}

// A LIST chunk of the given type among the chunks, opened.
std::optional<std::vector<chunk>> list_of(const std::vector<chunk>& chunks, std::string_view type) {
    // A list's body opens with four letters that give its type, and its chunks start after them.
    // The size is tested first so that those letters exist. A missing list and a list with a
    // broken chunk both come back as nothing.
    for (const chunk& c : chunks)
        if (c.id == "LIST" && c.size >= 4 && std::string_view(reinterpret_cast<const char*>(c.body), 4) == type)
            return chunks_in(c.body + 4, c.body + c.size);
    return std::nullopt;
}

// Reads a table of records of one size, each with read_one.
template <typename record, typename reader_function>
bool read_table(const std::vector<chunk>& chunks, std::string_view id, std::size_t record_size,
                std::vector<record>& into, reader_function read_one, std::string& error) {
    // An empty table is refused because even a font with no entries has a terminal record in each.
    // The size must be a whole number of records, which is what keeps the unchecked reader inside
    // the body: 76 bytes of 38 make two presets.
    const chunk* table = find_chunk(chunks, id);
    if (table == nullptr || table->size % record_size != 0 || table->size == 0) {
        error = std::string("the ") + std::string(id) + " table is missing or has a broken size";
        return false;
    }
    byte_reader reader{table->body, table->body + table->size};
    // One reader runs through the whole table, so read_one must take exactly record_size bytes or
    // each later record would be read out of place.
    for (std::size_t i = 0; i < table->size / record_size; ++i) into.push_back(read_one(reader));
    return true;
}

// The fields come in file order and add up to the 38 bytes given for phdr: 20 for the name, three
// of 2 and three of 4.
preset_header read_preset(byte_reader& r) {
    preset_header h;
    h.name = r.name();
    h.preset = r.u16();
    h.bank = r.u16();
    h.bag = r.u16();
    h.library = r.u32();
    h.genre = r.u32();
    h.morphology = r.u32();
    return h;
}

instrument_header read_instrument(byte_reader& r) {
    instrument_header h;
    h.name = r.name();
    h.bag = r.u16();
    return h;
}

// Both numbers are where the zone's records start; where they end is known only from the next bag.
zone_bag read_bag(byte_reader& r) {
    zone_bag b;
    b.generator = r.u16();
    b.modulator = r.u16();
    return b;
}

// Kept as ten raw bytes, since nothing here needs to know what they hold.
modulator read_modulator(byte_reader& r) {
    modulator m;
    std::memcpy(m.bytes.data(), r.at, m.bytes.size());
    r.at += m.bytes.size();
    return m;
}

// The amount is read as plain 16 bits whatever the kind. It may be an index, or a range with its
// low end in the low byte.
generator read_generator(byte_reader& r) {
    generator g;
    g.kind = r.u16();
    g.amount = r.u16();
    return g;
}

// Adds up to the 46 bytes given for shdr: 20 for the name, five of 4, two of 1 and two of 2. The
// correction is a signed byte, so 0xFF reads as -1.
sample_header read_sample(byte_reader& r) {
    sample_header h;
    h.name = r.name();
    h.start = r.u32();
    h.end = r.u32();
    h.loop_start = r.u32();
    h.loop_end = r.u32();
    h.rate = r.u32();
    h.pitch = r.u8();
    h.correction = static_cast<std::int8_t>(r.u8());
    h.link = r.u16();
    h.type = r.u16();
    return h;
}

// Every index in the tables points inside the table it points into.
bool indices_hold(const sound_font_file& f, std::string& error) {
    // Besides being in range, starts may not fall from one bag to the next, because a zone runs up
    // to the next one's start. Starts of 0, 1, 1, 3 are fine and make the second zone empty; 0, 3,
    // 1 would give a zone of negative length.
    const auto bags_hold = [](const std::vector<zone_bag>& bags, std::size_t generators, std::size_t modulators) {
        for (std::size_t i = 0; i < bags.size(); ++i) {
            if (bags[i].generator >= generators || bags[i].modulator >= modulators) return false;
            if (i > 0 && (bags[i].generator < bags[i - 1].generator || bags[i].modulator < bags[i - 1].modulator))
                return false;
        }
        return true;
    };
    // A preset's zones run from its own bag to the bag of the preset after it, so the order
    // matters here as much as the range. The instruments are held to the same rule.
    for (std::size_t i = 1; i < f.presets.size(); ++i)
        if (f.presets[i].bag < f.presets[i - 1].bag || f.presets[i].bag >= f.preset_bags.size()) {
            error = "a preset's zones lie outside the zone table";
            return false;
        }
    for (std::size_t i = 1; i < f.instruments.size(); ++i)
        if (f.instruments[i].bag < f.instruments[i - 1].bag || f.instruments[i].bag >= f.instrument_bags.size()) {
            error = "an instrument's zones lie outside the zone table";
            return false;
        }
    if (!bags_hold(f.preset_bags, f.preset_generators.size(), f.preset_modulators.size()) ||
        !bags_hold(f.instrument_bags, f.instrument_generators.size(), f.instrument_modulators.size())) {
        error = "a zone's generators or modulators lie outside their tables";
        return false;
    }
    // Sample headers count points of two bytes, not bytes.
    const std::size_t points = f.samples.size() / 2;
    // The last header is the terminal record and describes no sound. Samples flagged as ROM are
    // passed over as well, since their positions do not refer to this file's data. An end equal to
    // the number of points is allowed, as it is one past the last.
    for (std::size_t i = 0; i + 1 < f.sample_headers.size(); ++i) {
        const sample_header& s = f.sample_headers[i];
        if ((s.type & rom_sample_flag) == 0 && (s.start > s.end || s.end > points)) {
            error = "a sample lies outside the sample data";
            return false;
        }
    }
    return true;
}

// Keeps the texts in the order they were read, so a font that is only read and written has them in
// the same places.
void write_info(byte_writer& w, const sound_font_file& font) {
    const std::size_t list = w.begin("LIST");
    w.bytes("INFO", 4);
    for (const info_text& text : font.info) {
        // The id is four letters with no closing zero, which is enough because begin() reads
        // exactly four.
        const std::size_t body = w.begin(text.id.data());
        w.bytes(text.bytes.data(), text.bytes.size());
        w.finish(body);
    }
    w.finish(list);
}

// Serves both pbag and ibag. The terminal bag is written like the others, so it must already be in
// the table.
void write_bags(byte_writer& w, const char* id, const std::vector<zone_bag>& bags) {
    const std::size_t body = w.begin(id);
    for (const zone_bag& b : bags) {
        w.u16(b.generator);
        w.u16(b.modulator);
    }
    w.finish(body);
}

void write_modulators(byte_writer& w, const char* id, const std::vector<modulator>& modulators) {
    const std::size_t body = w.begin(id);
    for (const modulator& m : modulators) w.bytes(m.bytes.data(), m.bytes.size());
    w.finish(body);
}

void write_generators(byte_writer& w, const char* id, const std::vector<generator>& generators) {
    const std::size_t body = w.begin(id);
    for (const generator& g : generators) {
        w.u16(g.kind);
        w.u16(g.amount);
    }
    w.finish(body);
}
}  // namespace

std::optional<sound_font_file> read_sound_font(const std::vector<std::uint8_t>& bytes, std::string& error) {
    const std::uint8_t* begin = bytes.data();
    // The length is tested first, so the two comparisons never read past a short file.
    if (bytes.size() < 12 || std::memcmp(begin, "RIFF", 4) != 0 || std::memcmp(begin + 8, "sfbk", 4) != 0) {
        error = "not a SoundFont 2 file";
        return std::nullopt;
    }
    byte_reader head{begin + 4, begin + 8};
    const std::uint32_t riff_size = head.u32();
    // The RIFF size counts from byte 8 and so includes the four letters at 8 to 11. A file of 100
    // bytes says 92, and 92 - 4 = 88 bytes follow byte 12. Testing for less than 4 first keeps the
    // subtraction from wrapping.
    if (riff_size < 4 || riff_size - 4 > bytes.size() - 12) {
        error = "the file is shorter than its RIFF header says";
        return std::nullopt;
    }
    // Ends where the header says and not at the end of the bytes, so anything after the RIFF chunk
    // is ignored.
    const std::optional<std::vector<chunk>> top = chunks_in(begin + 12, begin + 8 + riff_size);
    const std::optional<std::vector<chunk>> info = top ? list_of(*top, "INFO") : std::nullopt;
    const std::optional<std::vector<chunk>> sdta = top ? list_of(*top, "sdta") : std::nullopt;
    const std::optional<std::vector<chunk>> pdta = top ? list_of(*top, "pdta") : std::nullopt;
    if (!info || !sdta || !pdta) {
        error = "the INFO, sdta or pdta list is missing or broken";
        return std::nullopt;
    }
    sound_font_file font;
    // The bytes are copied out of the input, here and for the samples, so the font does not depend
    // on the caller's vector.
    for (const chunk& c : *info) {
        info_text text;
        std::memcpy(text.id.data(), c.id.data(), 4);
        text.bytes.assign(c.body, c.body + c.size);
        font.info.push_back(std::move(text));
    }
    // A missing smpl chunk is no error by itself. The samples are then empty, and a header that
    // needs data fails the range check later.
    if (const chunk* smpl = find_chunk(*sdta, "smpl"); smpl != nullptr)
        font.samples.assign(smpl->body, smpl->body + smpl->size);
    if (const chunk* sm24 = find_chunk(*sdta, "sm24"); sm24 != nullptr)
        font.extra_bits.assign(sm24->body, sm24->body + sm24->size);
    // sm24 holds one more byte for each 16-bit point, so 108 bytes of samples need at least 54 of
    // it. More is accepted, fewer is not.
    if (font.samples.size() % 2 != 0 ||
        (!font.extra_bits.empty() && font.extra_bits.size() < font.samples.size() / 2)) {
        error = "the sample data has a broken size";
        return std::nullopt;
    }
    // The chain stops at the first failure, so the error names that table. indices_hold has to
    // come last, because it compares tables that must all be filled.
    if (!read_table(*pdta, "phdr", 38, font.presets, read_preset, error) ||
        !read_table(*pdta, "pbag", 4, font.preset_bags, read_bag, error) ||
        !read_table(*pdta, "pmod", 10, font.preset_modulators, read_modulator, error) ||
        !read_table(*pdta, "pgen", 4, font.preset_generators, read_generator, error) ||
        !read_table(*pdta, "inst", 22, font.instruments, read_instrument, error) ||
        !read_table(*pdta, "ibag", 4, font.instrument_bags, read_bag, error) ||
        !read_table(*pdta, "imod", 10, font.instrument_modulators, read_modulator, error) ||
        !read_table(*pdta, "igen", 4, font.instrument_generators, read_generator, error) ||
        !read_table(*pdta, "shdr", 46, font.sample_headers, read_sample, error) || !indices_hold(font, error))
        return std::nullopt;
    return font;
}

// Checks nothing, so a font with wrong indices is written as it stands. The terminal records must
// already be in the tables, for none is added here.
std::vector<std::uint8_t> write_sound_font(const sound_font_file& font) {
    std::vector<std::uint8_t> out;
    byte_writer w{out};
    const std::size_t riff = w.begin("RIFF");
    w.bytes("sfbk", 4);
    write_info(w, font);

    const std::size_t sdta = w.begin("LIST");
    w.bytes("sdta", 4);
    // Written even when there are no samples, unlike sm24 below, which appears only when there are
    // extra bytes.
    const std::size_t smpl = w.begin("smpl");
    w.bytes(font.samples.data(), font.samples.size());
    w.finish(smpl);
    if (!font.extra_bits.empty()) {
        const std::size_t sm24 = w.begin("sm24");
        w.bytes(font.extra_bits.data(), font.extra_bits.size());
        w.finish(sm24);
    }
    w.finish(sdta);

    const std::size_t pdta = w.begin("LIST");
    w.bytes("pdta", 4);
    const std::size_t phdr = w.begin("phdr");
    // The same field order as read_preset; a field moved in one must move in the other.
    for (const preset_header& h : font.presets) {
        w.name(h.name);
        w.u16(h.preset);
        w.u16(h.bank);
        w.u16(h.bag);
        w.u32(h.library);
        w.u32(h.genre);
        w.u32(h.morphology);
    }
    w.finish(phdr);
    write_bags(w, "pbag", font.preset_bags);
    write_modulators(w, "pmod", font.preset_modulators);
    write_generators(w, "pgen", font.preset_generators);
    const std::size_t inst = w.begin("inst");
    for (const instrument_header& h : font.instruments) {
        w.name(h.name);
        w.u16(h.bag);
    }
    w.finish(inst);
    write_bags(w, "ibag", font.instrument_bags);
    write_modulators(w, "imod", font.instrument_modulators);
    write_generators(w, "igen", font.instrument_generators);
    const std::size_t shdr = w.begin("shdr");
    for (const sample_header& h : font.sample_headers) {
        w.name(h.name);
        w.u32(h.start);
        w.u32(h.end);
        w.u32(h.loop_start);
        w.u32(h.loop_end);
        w.u32(h.rate);
        w.u8(h.pitch);
        // The cast keeps the bits of a negative correction: -1 is written as 0xFF, which
        // read_sample turns back into -1.
        w.u8(static_cast<std::uint8_t>(h.correction));
        w.u16(h.link);
        w.u16(h.type);
    }
    w.finish(shdr);
    // From the inside out: the RIFF size must count the finished pdta list, and that list its
    // finished tables.
    w.finish(pdta);
    w.finish(riff);
    return out;
}

// The array type takes just four letters and their closing zero, so an id of another length does
// not compile.
std::string info_string(const sound_font_file& font, const char (&id)[5]) {
    for (const info_text& text : font.info)
        if (std::memcmp(text.id.data(), id, 4) == 0) {
            const auto* chars = reinterpret_cast<const char*>(text.bytes.data());
            // Stops at the first zero, or at the end of the bytes when there is none, so the
            // stored bytes G, M, 0, 0 give "GM".
            return std::string(chars, strnlen(chars, text.bytes.size()));
        }
    // An absent entry and an empty text look the same to the caller, and song_font's main puts the
    // source's path in place of either.
    return {};
}

void set_info_string(sound_font_file& font, const char (&id)[5], const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The closing zero counts towards the length: "GM" becomes 3 bytes and gets a second zero,
    // "abc" becomes 4 and gets none, and an empty text is stored as two zeros.
    bytes.push_back(0);
    if (bytes.size() & 1) bytes.push_back(0);  // texts are stored at an even length
    // An entry that exists is replaced where it stands, so the order of the texts does not change.
    // Only the first with this id is touched, the same one info_string reads.
    for (info_text& entry : font.info)
        if (std::memcmp(entry.id.data(), id, 4) == 0) {
            entry.bytes = std::move(bytes);
            return;
        }
    // Reached only when no entry had the id, so the bytes have not been moved away yet. The new
    // text goes after the others.
    info_text entry;
    std::memcpy(entry.id.data(), id, 4);
    entry.bytes = std::move(bytes);
    font.info.push_back(std::move(entry));
}
