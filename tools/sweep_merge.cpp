/*
 * Checks the CSVs of a sweep's shards against each other, joins them into one sweep CSV and writes
 * it in place of the output file. runMergeCommand reads every part whole. mergeSweepParts splits
 * each part into lines, parses the first as the sweep line, takes the second as the header and
 * files every later row under its point number. Only a complete set of rows becomes merged text,
 * which replaceFileWith writes, so the output changes only on a full merge. listPoints shortens
 * the lists of missing points and empty shards in messages.
 */
#include "tools/sweep_merge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "tools/sweep_shard.h"

namespace pulmora {

namespace {

MergeResult refuse(std::string message) {
    MergeResult r;
    r.status = MergeResult::Refused;
    r.message = std::move(message);
    return r;
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// The lines of a text that ends with a newline; a carriage return before it is dropped.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Every find succeeds because mergeSweepParts has checked that the text ends in '\n', so
        // start lands exactly on text.size() after the last line; a blank line in the middle stays
        // an empty string and later fails as a row.
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The point number at the start of a row; 0 if there is none.
std::size_t pointOf(const std::string& row) {
    std::size_t n = 0;
    std::size_t i = 0;
    // At most nine digits are read, so n stays below 10^9; a longer number leaves a digit where
    // the comma must be and gives 0.
    for (; i < row.size() && row[i] >= '0' && row[i] <= '9' && i < 9; ++i)
        n = n * 10 + static_cast<std::size_t>(row[i] - '0');
    // A leading '0' is refused so each point has one spelling: "24,..." gives 24, while "024,...",
    // ",..." and a bare "24" give 0, which the caller rejects as no row.
    return i > 0 && i < row.size() && row[i] == ',' && row[0] != '0' ? n : 0;
}

// Appends the file's bytes to text in 64 KiB blocks; false when the file cannot be opened or a
// read fails.
bool readWhole(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

} // namespace

std::string listPoints(const std::vector<std::size_t>& points, std::size_t maxRuns) {
    std::string text;
    std::size_t runs = 0;
    for (std::size_t i = 0; i < points.size();) {
        std::size_t j = i;
        while (j + 1 < points.size() && points[j + 1] == points[j] + 1) ++j;
        // Checked before each new run, so exactly maxRuns runs get no suffix; the suffix counts
        // the points left, not the runs.
        if (runs == maxRuns) {
            text += ", ... (" + std::to_string(points.size() - i) + " more)";
            break;
        }
        if (runs > 0) text += ", ";
        text += std::to_string(points[i]);
        if (j > i) text += "-" + std::to_string(points[j]);
        ++runs;
        i = j + 1;
    }
    return text;
}

MergeResult mergeSweepParts(const std::vector<SweepPart>& parts) {
    if (parts.empty()) return refuse("no parts to merge");
    // The first part fixes sweep, header and the row slots; every later part is checked against
    // them.
    std::optional<SweepLine> sweep;
    std::string header;
    std::string firstName;
    std::vector<std::string> rows;
    std::vector<std::size_t> owner; // the part each row came from, for messages
    // Parts cut with different N may still merge, since only fingerprint, point count and header
    // must agree; the set decides whether empty shards can be named.
    std::set<int> shardCounts;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const SweepPart& part = parts[p];
        const std::string name = quoted(part.name);
        if (part.text.empty()) return refuse(name + " is empty");
        if (part.text.back() != '\n')
            return refuse(name + " ends in the middle of a line: the shard did not finish writing");
        const std::vector<std::string> lines = linesOf(part.text);
        const std::optional<SweepLine> line = parseSweepLine(lines[0]);
        if (!line)
            return refuse(name +
                          " is not a shard of a sweep: its first line is not \"# pulmora-sim "
                          "sweep ...\" (run the sweep with --shard K/N)");
        if (lines.size() < 2) return refuse(name + " has no header");
        if (!sweep) {
            sweep = line;
            header = lines[1];
            firstName = name;
            // One slot per point of the whole sweep, empty until a row arrives; point p goes to
            // slot p - 1.
            rows.resize(line->points);
            owner.resize(line->points);
        } else if (line->fingerprint != sweep->fingerprint || line->points != sweep->points ||
                   lines[1] != header) {
            std::string message = name;
            message += " is from another sweep than ";
            message += firstName;
            return refuse(std::move(message));
        }
        shardCounts.insert(line->shards);
        // Rows are matched to the header by comma count alone.
        const std::size_t fields = std::count(header.begin(), header.end(), ',');
        for (std::size_t n = 2; n < lines.size(); ++n) {
            const std::string& row = lines[n];
            const std::size_t point = pointOf(row);
            const std::string where = name + " line " + std::to_string(n + 1);
            if (point == 0 || point > sweep->points ||
                static_cast<std::size_t>(std::count(row.begin(), row.end(), ',')) != fields)
                return refuse(where + " is not a row of this sweep");
            // The same rule as keepShard: shard K of N holds the points whose number minus 1
            // leaves K - 1 modulo N, e.g. 2, 5 and 8 for shard 2/3 of 10 points.
            if ((point - 1) % static_cast<std::size_t>(line->shards) !=
                static_cast<std::size_t>(line->shard - 1))
                return refuse(where + " holds point " + std::to_string(point) +
                              ", which is not in shard " + std::to_string(line->shard) + "/" +
                              std::to_string(line->shards));
            std::string& kept = rows[point - 1];
            if (kept.empty()) {
                kept = row;
                owner[point - 1] = p;
            } else if (kept != row) {
                return refuse("point " + std::to_string(point) + " differs between " +
                              quoted(parts[owner[point - 1]].name) + " and " + name +
                              ": the parts do not agree");
            }
        }
    }

    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].empty()) missing.push_back(i + 1);
    if (!missing.empty()) {
        MergeResult r;
        r.status = MergeResult::Incomplete;
        r.message = std::to_string(missing.size()) + " of " + std::to_string(sweep->points) +
                    " points missing: " + listPoints(missing);
        // With one way of cutting the sweep, name the shards that left nothing, to run again.
        if (shardCounts.size() == 1) {
            const int n = *shardCounts.begin();
            std::vector<std::size_t> empty;
            // k stops at the point count, since shards beyond it hold no points. With 10 points in
            // 4 shards, shard 3 holds 3 and 7; if both are missing the message ends "(nothing of
            // shard 3 of 4)".
            for (int k = 1; k <= n && static_cast<std::size_t>(k) <= sweep->points; ++k) {
                bool none = true;
                for (std::size_t i = static_cast<std::size_t>(k - 1); i < rows.size() && none;
                     i += static_cast<std::size_t>(n))
                    none = rows[i].empty();
                if (none) empty.push_back(static_cast<std::size_t>(k));
            }
            if (!empty.empty())
                r.message += " (nothing of shard" + std::string(empty.size() > 1 ? "s " : " ") +
                             listPoints(empty) + " of " + std::to_string(n) + ")";
        }
        return r;
    }
    MergeResult r;
    r.status = MergeResult::Merged;
    // The sweep line is not copied, so the result is header and rows as one process writes them.
    r.csv = header + "\n";
    for (const std::string& row : rows) r.csv += row + "\n";
    return r;
}

bool replaceFileWith(const std::string& path, const std::string& text, std::string& error) {
    // A unique name beside the target, on the same file system, so that the rename is atomic and
    // two merges into one folder never share a temporary file.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = quoted(path) + " cannot be written: " + std::strerror(errno);
        return false;
    }
    // umask can only be read by setting it, so it is set to 0 and restored at once; the file then
    // gets a plain new file's permissions instead of mkstemp's owner-only ones.
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        // The loop resumes after partial writes and EINTR; a return of 0 counts as failure so the
        // loop cannot spin.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // fsync before the rename, so the name never points at data not yet on disk.
    ok = ok && fsync(fd) == 0;
    // The errno of the first failure is kept, as close and rename may change it; a failed close
    // counts only when nothing failed before.
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        // The temporary is removed on any failure; path is untouched because rename is the only
        // step that changes it.
        std::remove(temporary.c_str());
        error = quoted(path) + " cannot be written: " + std::strerror(saved);
    }
    return ok;
}

int runMergeCommand(const SimOptions& options) {
    std::vector<SweepPart> parts;
    for (const std::string& path : options.mergeParts) {
        SweepPart part{path, {}};
        // An unreadable part stops the command before merging, with status 2.
        if (!readWhole(path, part.text)) {
            std::fprintf(stderr, "pulmora-sim: \"%s\" cannot be read\n", path.c_str());
            return MergeResult::Refused;
        }
        parts.push_back(std::move(part));
    }
    const MergeResult merged = mergeSweepParts(parts);
    if (merged.status != MergeResult::Merged) {
        std::fprintf(stderr, "pulmora-sim: %s; \"%s\" not written\n", merged.message.c_str(),
                     options.mergeOut.c_str());
        // The merge status doubles as the exit code: 1 when points are missing, 2 when refused.
        return merged.status;
    }
    std::string error;
    if (!replaceFileWith(options.mergeOut, merged.csv, error)) {
        std::fprintf(stderr, "pulmora-sim: %s\n", error.c_str());
        return MergeResult::Refused;
    }
    return MergeResult::Merged;
}

} // namespace pulmora
