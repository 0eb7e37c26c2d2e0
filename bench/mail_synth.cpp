/*
 * Builds a large text of made-up words once, in the constructor, and then assembles messages
 * around slices of it, so a body costs a copy and not a draw per word. The caller passes the body
 * size to echomail() or netmail() and can get one from drawSize(), whose median setMeanBodySize()
 * adjusts. The random choices come from the one generator rng_, which callers can also reach
 * through rng(), so an extra draw anywhere shifts what later calls produce. The SEEN-BY sets are
 * drawn in the constructor and stay fixed, while serial_ moves on with each message ID.
 */
#include "mail_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr size_t kMinBody = 200;
constexpr size_t kMaxBody = 20 * 1024;
constexpr double kDefaultMedianBody = 1200.0;
constexpr double kSizeSigma = 0.9;
constexpr size_t kCorpusBytes = 8u << 20;  // far larger than a zip window, so bundles compress like real text
constexpr int64_t kBaseTime = 1700000000;  // fixed, so a seed always gives the same dates
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kFirst[] = {"Alex",  "Boris",  "Carla", "Dmitry", "Elena",   "Frank", "Greta", "Hans",
                                  "Irina", "Jan",    "Karl",  "Lena",   "Mikhail", "Nina",  "Oleg",  "Petra",
                                  "Rolf",  "Sergey", "Tanja", "Uwe",    "Vera",    "Wim",   "Yuri",  "Zoe"};
constexpr const char* kLast[] = {"Ivanov",   "Meyer", "Jansen",  "Petrov",    "Schmidt", "de Vries", "Novak",
                                 "Kowalski", "Berg",  "Smirnov", "Lindqvist", "Horvath", "Fischer",  "Sokolov"};
constexpr const char* kTopics[] = {"modem settings",    "new nodelist",     "hardware for sale", "weekend meeting",
                                   "mail not arriving", "old BBS software", "point setup",       "echo rules",
                                   "packet sizes",      "backup strategy",  "power supply",      "screen colours"};

std::string name(std::mt19937_64& rng) {
    std::string n = kFirst[rng() % std::size(kFirst)];
    n += ' ';
    n += kLast[rng() % std::size(kLast)];
    return n;
}

std::string word(std::mt19937_64& rng) {
    static constexpr const char* kSyllables[] = {"ka", "lo", "mi", "ne",  "sta", "ver", "pro", "tor",  "in", "al",
                                                 "be", "ro", "ma", "the", "und", "der", "net", "mail", "fi", "do",
                                                 "se", "ti", "qu", "ex",  "po",  "ri",  "an",  "es"};
    std::string w;
    const int n = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < n; ++i) w += kSyllables[rng() % std::size(kSyllables)];
    return w;
}

// Writes zone:net/node only. The fourth part of an address is dropped; it is zero for the authors
// drawn here.
std::string addressText(const FtnAddress& a) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%u:%u/%u", a.zone, a.net, a.node);
    return buf;
}

}  // namespace

MailSynth::MailSynth(uint64_t seed, unsigned areaCount)
    : rng_(seed), serial_((seed * 0x9E3779B97F4A7C15ull) >> 32), baseTime_(kBaseTime), medianBody_(kDefaultMedianBody) {
    // One large text of wrapped lines that every message body is a slice of.
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 3000; ++i) vocabulary.push_back(word(rng_));
    // The loop stops after the line that crosses kCorpusBytes. A line takes at most 92 bytes (77,
    // a word of 12, two for the separator, an extra CR), so the 128 spare bytes avoid a
    // reallocation.
    corpus_.reserve(kCorpusBytes + 128);
    std::string line;
    while (corpus_.size() < kCorpusBytes) {
        line.clear();
        const size_t width = 50 + rng_() % 29;
        if (rng_() % 9 == 0) line = " XX> ";  // quoted line
        while (line.size() < width) {
            line += vocabulary[rng_() % vocabulary.size()];
            line += (rng_() % 12 == 0) ? ". " : " ";
        }
        // Each word is followed by a separator ending in a space, so this replaces that last space
        // and loses no text.
        line.back() = '\r';
        if (rng_() % 7 == 0) line += '\r';  // paragraph break
        // Taken before the append, so it is the offset of the line's first byte. A paragraph
        // break's second CR belongs to the line before it.
        lineStarts_.push_back(static_cast<uint32_t>(corpus_.size()));
        corpus_ += line;
    }
    areaSeenBy_.resize(areaCount);
    for (auto& set : areaSeenBy_) {
        const unsigned count = 10 + static_cast<unsigned>(rng_() % 110);
        // The shift binds tighter than the OR and looser than the plus, so net 5000, node 7
        // becomes 5000 * 65536 + 7 = 327680007. The same pair can be drawn twice; seenByText()
        // removes repeats.
        for (unsigned i = 0; i < count; ++i) set.push_back((5000u + rng_() % 100) << 16 | (1u + rng_() % 300));
    }
}

size_t MailSynth::drawSize() {
    // Built on each call so that a median changed by setMeanBodySize() counts from the next draw.
    // The distribution takes the mean of the logarithm, which is the logarithm of the median.
    std::lognormal_distribution<double> spread(std::log(medianBody_), kSizeSigma);
    const double s = spread(rng_);
    return std::clamp(static_cast<size_t>(s), kMinBody, kMaxBody);
}

namespace {

// Quantiles of the standard normal distribution at (i + 0.5) / n, by bisection on erfc.
std::vector<double> normalQuantiles(int n) {
    std::vector<double> z;
    for (int i = 0; i < n; ++i) {
        // The half step keeps p away from 0 and 1, where the quantile is infinite. With n = 2000
        // it runs from 0.00025 to 0.99975, well inside the -8 to 8 bracket.
        const double p = (i + 0.5) / n;
        double lo = -8, hi = 8;
        for (int k = 0; k < 60; ++k) {
            const double mid = (lo + hi) / 2;
            (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
        }
        z.push_back(lo);
    }
    return z;
}

// Mean of the clamped log-normal of drawSize() with this median.
double clampedMean(double median) {
    // The quantiles do not depend on the median, so they are computed on the first call only and
    // serve every step of the bisection in setMeanBodySize().
    static const std::vector<double> z = normalQuantiles(2000);
    double sum = 0;
    // Sigma and both limits have to be those of drawSize(), or the median found would belong to
    // another distribution.
    for (double q : z) sum += std::clamp(median * std::exp(kSizeSigma * q), double(kMinBody), double(kMaxBody));
    return sum / static_cast<double>(z.size());
}

}  // namespace

// Finds the median by bisection, which works because clampedMean() never falls as the median
// grows. The mean cannot serve as the median itself: at sigma 0.9 an unclamped log-normal with
// median 1200 averages about 1800.
void MailSynth::setMeanBodySize(double mean) {
    mean = std::clamp(mean, double(kMinBody) + 1, double(kMaxBody) - 1);
    double lo = 1, hi = kMaxBody;
    for (int k = 0; k < 40; ++k) {
        const double mid = (lo + hi) / 2;
        (clampedMean(mid) < mean ? lo : hi) = mid;
    }
    medianBody_ = (lo + hi) / 2;
}

void MailSynth::stampDate(SynthMessage& m) {
    // Falls within the seven days up to baseTime_, never after it.
    const time_t t = static_cast<time_t>(baseTime_ - static_cast<int64_t>(rng_() % (7 * 86400)));
    std::tm tm{};
    // UTC, so the machine's time zone does not change the dates. tm_year counts from 1900: 2023 is
    // 123, written as 23.
    gmtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d %s %02d  %02d:%02d:%02d", tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year % 100,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    m.dateText = buf;
    m.date = tm;
}

// Copies whole corpus lines from a random starting line, so the text ends on a CR and can exceed
// the requested bytes by part of a line. Past the last corpus line it goes on from the first.
void MailSynth::appendBody(std::string& text, size_t bytes) {
    size_t line = rng_() % lineStarts_.size();
    const size_t end = text.size() + bytes;
    while (text.size() < end) {
        const size_t from = lineStarts_[line];
        const size_t to = line + 1 < lineStarts_.size() ? lineStarts_[line + 1] : corpus_.size();
        text.append(corpus_, from, to - from);
        line = (line + 1) % lineStarts_.size();
    }
}

FtnAddress MailSynth::drawAuthor() {
    return FtnAddress{2, static_cast<uint16_t>(5000 + rng_() % 100), static_cast<uint16_t>(1 + rng_() % 300), 0};
}

std::string MailSynth::msgId(const FtnAddress& author) {
    char buf[64];
    // serial_ goes up by one per message, so the eight hex digits repeat only after 2^32 messages.
    std::snprintf(buf, sizeof buf, "\x01MSGID: %s %08x\r", addressText(author).c_str(),
                  static_cast<uint32_t>(serial_++));
    return buf;
}

std::string MailSynth::seenByText(unsigned area, const FtnAddress& sender, const FtnAddress& us) {
    // A copy, so that the two addresses added below do not build up in the area's own set. The
    // modulo accepts any area number but needs an areaCount above zero.
    std::vector<uint32_t> entries = areaSeenBy_[area % areaSeenBy_.size()];
    entries.push_back(uint32_t{sender.net} << 16 | sender.node);
    entries.push_back(uint32_t{us.net} << 16 | us.node);
    // With the net in the upper half, plain integer order groups the nodes of one net together,
    // which the shortened form below relies on.
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    std::string out;
    std::string line = "SEEN-BY:";
    uint32_t lastNet = 0xFFFFFFFF;
    char buf[24];
    for (uint32_t e : entries) {
        const uint32_t net = e >> 16, node = e & 0xFFFF;
        // Checked before an entry is added, so a line can pass 70 characters by one entry.
        // Resetting lastNet to a value no 16-bit net can have makes the new line start with a full
        // net/node.
        if (line.size() > 70) {
            out += line + "\r";
            line = "SEEN-BY:";
            lastNet = 0xFFFFFFFF;
        }
        // The net is written only where it changes: 5000/1, 5000/7 and 5001/2 come out as " 5000/1
        // 7 5001/2".
        if (net != lastNet)
            std::snprintf(buf, sizeof buf, " %u/%u", net, node);
        else
            std::snprintf(buf, sizeof buf, " %u", node);
        line += buf;
        lastNet = net;
    }
    return out + line + "\r";
}

// One to four random hops followed by the sender, the last system to have handled the message.
// Unlike SEEN-BY, each entry repeats its net.
std::string MailSynth::pathText(const FtnAddress& sender) {
    std::string path = "\x01PATH:";
    char buf[24];
    const int hops = 1 + static_cast<int>(rng_() % 4);
    for (int i = 0; i < hops; ++i) {
        std::snprintf(buf, sizeof buf, " %u/%u", static_cast<unsigned>(5000 + rng_() % 100),
                      static_cast<unsigned>(1 + rng_() % 300));
        path += buf;
    }
    std::snprintf(buf, sizeof buf, " %u/%u\r", sender.net, sender.node);
    return path + buf;
}

SynthMessage MailSynth::echomail(unsigned area, std::string_view tag, const FtnAddress& sender, const FtnAddress& us,
                                 size_t bodySize, bool withAreaLine, bool withSeenBy) {
    SynthMessage m;
    stampDate(m);
    m.author = drawAuthor();
    m.fromName = name(rng_);
    m.toName = rng_() % 3 == 0 ? "All" : name(rng_);
    m.subject = (rng_() % 2 ? "Re: " : "") + std::string(kTopics[rng_() % std::size(kTopics)]);
    m.text.reserve(bodySize + 2048);
    if (withAreaLine) {
        m.text += "AREA:";
        m.text += tag;
        m.text += '\r';
    }
    m.text += msgId(m.author);
    if (rng_() % 2) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "\x01REPLY: %s %08x\r", addressText(drawAuthor()).c_str(),
                      static_cast<uint32_t>(rng_()));
        m.text += buf;
    }
    // The literal is split because C is a hex digit: written in one piece, \x01C would be read as
    // a single escape.
    m.text +=
        "\x01TZUTC: 0100\r\x01"
        "CHRS: CP850 2\r";
    m.text += "Hello " + m.toName + "!\r\r";
    appendBody(m.text, bodySize);
    m.text += "\r--- Bench editor 1.0\r * Origin: Bench station (" + addressText(m.author) + ")\r";
    // pathText() draws from rng_ and is skipped here too, so the same seed gives different later
    // messages depending on withSeenBy.
    if (withSeenBy) {
        m.text += seenByText(area, sender, us);
        m.text += pathText(sender);
    }
    return m;
}

SynthMessage MailSynth::netmail(const FtnAddress& destination, std::string_view toName, const FtnAddress& us,
                                size_t bodySize) {
    (void)us;
    SynthMessage m;
    stampDate(m);
    m.author = drawAuthor();
    m.destination = destination;
    m.fromName = name(rng_);
    m.toName = toName;
    m.subject = kTopics[rng_() % std::size(kTopics)];
    m.attribute = 0x0001;  // Private
    // The destination comes before the origin in this kludge.
    m.text = "\x01INTL " + addressText(destination) + " " + addressText(m.author) + "\r";
    m.text += msgId(m.author);
    m.text += "\x01TZUTC: 0100\r";
    appendBody(m.text, bodySize);
    m.text += "\r--- Bench editor 1.0\r";
    return m;
}
