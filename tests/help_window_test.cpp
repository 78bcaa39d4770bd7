/*
 * Tests the help window TForm4 and the functions that fill it. loadHelpPage reads an RTF file into
 * RichEdit1 and returns a HelpPageLoad, which carries an error text and an rtf status.
 * ShowHelpPage loads a page and then shows the form modally, reporting any failure through the
 * form's UserInteraction helpError callback. HelpErrors replaces that callback with one that
 * collects the messages, so tests can check what the user would have been told. Pages come from
 * the PULMORA_TEST_DATA helpfiles folder or are written into temporary folders, and one
 * parameterised suite runs over every entry of HelpPageTable.
 */
#include "app/help_window.h"
#include "toolkit/user_interaction.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>

#include <map>
#include <string>

#include "test_names.h"

namespace pulmora {
namespace {

// Joins the test data helpfiles folder with the file name that helpPageFile gives for the page.
QString shippedPage(HelpPage page) {
    return QStringLiteral(PULMORA_TEST_DATA "/helpfiles/") + helpPageFile(page);
}

// Records what ShowHelpPage would have shown `form`'s user in a message box.
struct HelpErrors {
    // The lambda captures this, so the HelpErrors object must stay in place and outlive every
    // ShowHelpPage call on the form.
    explicit HelpErrors(QObject& form) {
        UserInteraction ui;
        ui.helpError = [this](const QString& message) { messages.push_back(message); };
        setUserInteraction(form, ui);
    }

    std::vector<QString> messages;
};

// A failed open is recorded as a test failure, but the path is still returned and the test goes
// on.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(HelpWindow, LooksAsDesigned) {
    TForm4 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Spirometry help"));
    EXPECT_EQ(form.pos(), QPoint(241, 116));
    EXPECT_EQ(form.size(), QSize(654, 518));
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    auto* viewer = form.findChild<QTextBrowser*>(QStringLiteral("RichEdit1"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer, form.RichEdit1);
    EXPECT_TRUE(viewer->isReadOnly());
    EXPECT_EQ(viewer->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The vertical bar is only required not to be always off, so both as-needed and always-on
    // pass.
    EXPECT_NE(viewer->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(viewer->font().pixelSize(), 13);
    EXPECT_EQ(viewer->font().families().value(0), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(viewer->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::ToolTipBase));
}

TEST(HelpWindow, ViewerFillsTheWindowWhenResized) {
    TForm4 form;
    form.resize(400, 300);
    form.show();
    // The viewer must cover the whole client area, with no margin, at a size other than the
    // designed one.
    EXPECT_EQ(form.RichEdit1->geometry(), form.rect());
    form.hide();
}

TEST(HelpWindow, MissingPageIsReportedAndNotShown) {
    TForm4 form;
    HelpErrors errors(form);
    // A real page is loaded first so the test can prove that a failed show clears it instead of
    // leaving stale text.
    ASSERT_TRUE(loadHelpPage(form, shippedPage(HelpPage::Program)).loaded());
    const QString missing = QStringLiteral(PULMORA_TEST_DATA "/helpfiles/H9999.rtf");

    // The file is missing, so this fails before any modal loop starts and needs no timer to close
    // the window.
    EXPECT_FALSE(ShowHelpPage(form, missing));

    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_TRUE(errors.messages[0].contains(QStringLiteral("H9999.rtf")))
        << errors.messages[0].toStdString();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.RichEdit1->document()->isEmpty()) << "the earlier page must be gone";
}

TEST(HelpWindow, LoadErrorNamesTheFile) {
    TForm4 form;
    const HelpPageLoad load = loadHelpPage(form, QStringLiteral("/nonexistent/folder/H0007.rtf"));
    EXPECT_FALSE(load.loaded());
    EXPECT_TRUE(load.error.contains(QStringLiteral("/nonexistent/folder/H0007.rtf")))
        << load.error.toStdString();
}

// A FIFO in place of a page is refused at once instead of blocking the window.
TEST(HelpWindow, AFifoInPlaceOfAPageIsRefusedAtOnce) {
    QTemporaryDir folder;
    const QString fifo = folder.filePath("H0003.rtf");
    // Opening a named pipe for reading would wait for a writer, so the load has to refuse it by
    // its file type instead of opening it.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TForm4 form;
    const HelpPageLoad load = loadHelpPage(form, fifo);
    EXPECT_FALSE(load.loaded());
    EXPECT_EQ(load.error, "Cannot open file \"" + fifo + "\". It is not a regular file.");
}

// A page under the size cap holding one 4 MB word is shown cut, with the note at its end.
TEST(HelpWindow, APageNearTheCapIsShownCutWithANote) {
    QTemporaryDir folder;
    const QString page = folder.filePath("H0002.rtf");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 12 header bytes, 4,000,000 'w' and a closing brace make 4,000,013 bytes. That is under the
    // size cap, so loaded() stays true, but the single word is too long to show whole, which is
    // why rtf.reason names the cut.
    file.write("{\\rtf1\\ansi " + QByteArray(4'000'000, 'w') + "}");
    file.close();
    TForm4 form;
    const HelpPageLoad load = loadHelpPage(form, page);
    EXPECT_TRUE(load.loaded());
    EXPECT_EQ(load.rtf.reason, "the page is too long to be shown whole");
    EXPECT_TRUE(form.RichEdit1->toPlainText().endsWith(QString::fromLatin1(RtfCutNote)));
}

TEST(HelpWindow, SecondPageReplacesTheFirst) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The first page has bold text and two paragraphs and the second has one plain word, so
    // anything left over from the first would show in the text or the block count.
    const QString first =
        writeFile(dir, QStringLiteral("first.rtf"), R"({\rtf1 {\b First} page\par more})");
    const QString second = writeFile(dir, QStringLiteral("second.rtf"), R"({\rtf1 Second})");
    TForm4 form;

    ASSERT_TRUE(loadHelpPage(form, first).loaded());
    ASSERT_TRUE(loadHelpPage(form, second).loaded());

    EXPECT_EQ(form.RichEdit1->toPlainText(), QStringLiteral("Second"));
    // One block means no paragraph from the first page remains.
    EXPECT_EQ(form.RichEdit1->document()->blockCount(), 1);
}

TEST(HelpWindow, ShowsThePageModally) {
    TForm4 form;
    HelpErrors errors(form);
    bool shownModal = false;
    QString textWhileShown;
    // Runs inside the help window's own event loop, then closes it like the close box.
    QTimer::singleShot(0, &form, [&] {
        shownModal = form.isVisible() && form.isModal();
        textWhileShown = form.RichEdit1->toPlainText();
        form.reject();
    });

    // The dialog is closed by reject(), yet ShowHelpPage still returns true, so its result reports
    // the load and not how the window was closed.
    EXPECT_TRUE(ShowHelpPage(form, shippedPage(HelpPage::ResultsTable)));

    EXPECT_TRUE(shownModal);
    EXPECT_TRUE(textWhileShown.contains(QStringLiteral("FEV1")));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(errors.messages.empty());
}

class HelpPages : public testing::TestWithParam<HelpPageEntry> {};

TEST_P(HelpPages, ShippedPageLoadsFully) {
    const HelpPageEntry& entry = GetParam();
    TForm4 form;
    const HelpPageLoad load = loadHelpPage(form, shippedPage(entry.page));

    ASSERT_TRUE(load.loaded()) << load.error.toStdString();
    EXPECT_TRUE(load.rtf.ok()) << load.rtf.reason.toStdString();
    const QString text = form.RichEdit1->toPlainText();
    EXPECT_GT(text.size(), 400) << "a page should explain its subject";
    EXPECT_FALSE(text.contains(QChar(0xFFFD))) << "every character should be readable";
    EXPECT_FALSE(text.contains(QLatin1Char('\\'))) << "no control word should show as text";

    // The page opens with its heading: bold and larger than the body text.
    QTextCursor cursor(form.RichEdit1->document());
    // charFormat gives the format of the character before the cursor, so position 1 reads the
    // page's first character.
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    // Body text is taken to be 10 points or less, so the heading must be larger.
    EXPECT_GT(cursor.charFormat().fontPointSize(), 10.0);
}

INSTANTIATE_TEST_SUITE_P(Help, HelpPages, testing::ValuesIn(HelpPageTable),
                         [](const testing::TestParamInfo<HelpPageEntry>& info) {
                             // Each test is named after the first five characters of its entry's
                             // file name; a file named H0003.rtf would give H0003.
                             return testing_support::testName(info.param.file.substr(0, 5));
                         });

// The comments file: sections 1 … 11, each opened by its "#N" line and closed by a "*" line,
// before the next section begins.
TEST(HelpComments, EverySectionIsPresentAndClosed) {
    QFile file(QStringLiteral(PULMORA_TEST_DATA "/helpfiles/pdp.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    std::map<int, QString> sections;
    int open = 0;
    QString text;
    while (!file.atEnd()) {
        // Text mode turns CRLF into LF, so chopping one trailing '\n' leaves the bare line.
        QString line = QString::fromLatin1(file.readLine());
        if (line.endsWith(QLatin1Char('\n'))) line.chop(1);
        if (line.startsWith(QLatin1Char('#'))) {
            // A "#N" line while a section is open means the previous section lacks its "*". open
            // then moves to N anyway, and a "#" without a number gives 0, which leaves no section
            // open.
            EXPECT_EQ(open, 0) << "section " << open << " is not closed before "
                               << line.toStdString();
            open = line.mid(1).toInt();
            text.clear();
        } else if (line == QLatin1String("*")) {
            EXPECT_NE(open, 0) << "a \"*\" line outside a section";
            // A repeated section number overwrites the text stored earlier.
            sections[open] = text;
            open = 0;
        } else if (open != 0) {
            text += line;
        }
    }
    EXPECT_EQ(open, 0);
    for (int n = 1; n <= 11; ++n) {
        SCOPED_TRACE(testing::Message() << "section " << n);
        // ASSERT stops the whole test at the first missing section.
        ASSERT_TRUE(sections.count(n));
        const QString& section = sections[n];
        EXPECT_GT(section.size(), 40);
        // Lines are joined without a separator: a line must end with the space it needs.
        EXPECT_FALSE(section.contains(QStringLiteral("  "))) << section.toStdString();
        // Punctuation directly followed by a letter shows a lost trailing space; "end." joined to
        // "Next" gives "end.Next".
        EXPECT_FALSE(section.contains(QRegularExpression(QStringLiteral("[.,;:!?][A-Za-z]"))))
            << section.toStdString();
        // No section may hold more than one "+++" marker, so each has at most two parts.
        EXPECT_LE(section.count(QStringLiteral("+++")), 1);
        // The slider comments tell what to look for in a second paragraph.
        if (n <= 8) {
            EXPECT_EQ(section.count(QStringLiteral("+++")), 1);
        }
    }
}

} // namespace
} // namespace pulmora
