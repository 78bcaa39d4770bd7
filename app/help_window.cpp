#include "app/help_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QMessageBox>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "toolkit/font_size.h"
#include "toolkit/user_interaction.h"

#include <utility>
#include <vector>

namespace pulmora {
namespace {

// The window's design: its place, size and font on a screen 1280 pixels wide.
constexpr int kDesignScreenWidth = 1280;
constexpr int kDesignLeft = 241;
constexpr int kDesignTop = 116;
constexpr int kDesignWidth = 654;
constexpr int kDesignHeight = 518;
constexpr int kDesignFontPixels = 13;

// The pages name their font sizes in points: on a larger screen they grow with the window.
void scalePageFonts(QTextDocument& document, double factor) {
    if (factor == 1.0) return;
    std::vector<std::pair<QTextFragment, double>> sized;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (const double points = it.fragment().charFormat().fontPointSize(); points > 0)
                sized.emplace_back(it.fragment(), points);
    for (const auto& [fragment, points] : sized) {
        QTextCursor cursor(&document);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontPointSize(points * factor);
        cursor.mergeCharFormat(format);
    }
}

// A help page is a few kilobytes; anything far larger is not one of ours.
constexpr qint64 MaxHelpPageBytes = 4 * 1024 * 1024;

void showCriticalMessage(const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), QGuiApplication::applicationDisplayName(),
                          message);
}

QString openError(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot open file \"%1\". %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QString helpPageFile(HelpPage page) {
    const std::string_view file = HelpPageTable[static_cast<std::size_t>(page)].file;
    return QString::fromLatin1(file.data(), static_cast<qsizetype>(file.size()));
}

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    RichEdit1->moveCursor(QTextCursor::Start);
    RichEdit1->verticalScrollBar()->setValue(0);
}

void TForm4::ScaleTo(int screenWidth) {
    // A window the user has moved or resized keeps that until the scale itself changes.
    if (screenWidth == scaledFor_) return;
    scaledFor_ = screenWidth;
    auto scaled = [screenWidth](int v) {
        return mulDivRounded(v, screenWidth, kDesignScreenWidth);
    };
    move(scaled(kDesignLeft), scaled(kDesignTop));
    resize(scaled(kDesignWidth), scaled(kDesignHeight));
    // The pages are written for the classic small dialog font; where it is missing, a plain
    // sans-serif of the same height keeps the layout of the pages.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(scaled(kDesignFontPixels));
    RichEdit1->setFont(font);
    pageScale_ = static_cast<double>(screenWidth) / kDesignScreenWidth;
}

TForm4::TForm4(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      RichEdit1(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Spirometry help"));
    setSizeGripEnabled(true);
    ScaleTo(kDesignScreenWidth);

    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setOpenLinks(false);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);

    // The pages are written for the classic small dialog font; where it is missing, a plain
    // sans-serif of the same height keeps the layout of the pages.

    QPalette palette = RichEdit1->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::ToolTipText));
    RichEdit1->setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RichEdit1);
}

HelpPageLoad loadHelpPage(TForm4& form, const QString& path) {
    form.RichEdit1->clear();
    HelpPageLoad load;

    // A FIFO or a device in place of a page would block the window for ever.
    if (const QFileInfo info(path); info.exists() && !info.isFile()) {
        load.error = openError(path, QStringLiteral("It is not a regular file."));
        return load;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        load.error = openError(path, file.errorString());
        return load;
    }
    if (file.size() > MaxHelpPageBytes) {
        load.error = openError(path, QStringLiteral("The file is too large for a help page."));
        return load;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        load.error = openError(path, file.errorString());
        return load;
    }
    load.rtf = readRtf(bytes, *form.RichEdit1->document());
    scalePageFonts(*form.RichEdit1->document(), form.pageScale());
    return load;
}

bool ShowHelpPage(TForm4& form, const QString& path) {
    const HelpPageLoad load = loadHelpPage(form, path);
    if (!load.loaded()) {
        const UserInteraction& ui = userInteraction(&form);
        if (ui.helpError)
            ui.helpError(load.error);
        else
            showCriticalMessage(load.error);
        return false;
    }
    form.RichEdit1->moveCursor(QTextCursor::Start);
    form.exec();
    return true;
}

} // namespace pulmora
