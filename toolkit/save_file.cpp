/*
 * Writes a byte buffer whole to a path through writeWholeFile and, when that fails, shows an error
 * box with the path and the reason; returns whether the write succeeded.
 */
#include "toolkit/save_file.h"

#include <QFile>

#include "files/safe_write.h"
#include "toolkit/message_box.h"

namespace pulmora {

bool saveWholeFile(QWidget* parent, const QString& path, const QByteArray& bytes) {
    // The path is converted with QFile::encodeName to the file system's 8-bit form, and the bytes
    // are passed as a span over the buffer's own data.
    const WriteStatus written =
        writeWholeFile(QFile::encodeName(path).toStdString(),
                       std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                 static_cast<std::size_t>(bytes.size())));
    if (written.ok()) return true;
    showError(parent, QString("The file \"%1\" cannot be saved: %2.")
                          .arg(path, QString::fromLocal8Bit(written.reason)));
    return false;
}

} // namespace pulmora
