// Each shipped language: complete, loaded from the locale, and every text fits its control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <functional>
#include <set>

#include "app/BatchNotifier.h"
#include "app/CAppDlg.h"
#include "app/CConvertingProgressDialog.h"
#include "app/CLoadingDialog.h"
#include "app/FitSizeDialog.h"
#include "app/FolderAdding.h"
#include "app/LoudnessMenu.h"
#include "app/PresetEditor.h"
#include "app/PreviewPane.h"
#include "app/SourceListModel.h"
#include "app/TrackMenu.h"
#include "app/Translations.h"
#include "controls/CButtonST.h"
#include "base/SettingsFile.h"
#include "controls/CImageButton.h"
#include "conversion/CEngineRunner.h"
#include "conversion/JobQueue.h"
#include "conversion/OutputName.h"
#include "conversion/QueueFile.h"
#include "conversion/QueuePolicy.h"
#include "gui/GuiTestSupport.h"
#include "platform/qt/QtMessages.h"
#include "profiles/Catalogue.h"
#include "sources/StreamSummary.h"
#include "profiles/CMediaProfile.h"
#include "profiles/EncoderList.h"
#include "profiles/PresetCommands.h"
#include "profiles/PresetFile.h"

namespace {

using testsupport::FakePlatform;

const char* const kLanguages[] = {"de", "fr"};

// The texts of `window`'s labels and buttons that do not fit: "class 'text' 140 > 95".
QStringList TooWide(const QWidget& window)
{
    QStringList found;
    const auto report = [&](const QWidget* w, const QString& text, int needed, int room) {
        if (needed > room)
            found << QStringLiteral("%1 '%2' %3 > %4").arg(w->metaObject()->className(), text).arg(needed).arg(room);
    };
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        const QString text = label->text();
        if (text.isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            const QRect needed = label->fontMetrics().boundingRect(room, Qt::TextWordWrap, text);
            report(label, text, needed.height(), room.height());
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                report(label, word, label->fontMetrics().horizontalAdvance(word), room.width());
        } else {
            // Its widest line: a text of several lines is not one long one.
            report(label, text, label->fontMetrics().size(0, text).width(), room.width());
        }
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        const QString text = button->text();
        // Image buttons carry no caption of their own; the format button shows a preset's name.
        if (text.isEmpty() || qobject_cast<const CHoverImageButton*>(button) || button->isHidden())
            continue;
        if (const auto* skinned = qobject_cast<const CButtonST*>(button)) {
            const QRect room = skinned->CaptionRect();
            const QRect needed =
                QFontMetrics(skinned->CaptionFont()).boundingRect(room, CButtonST::kCaptionFlags, text);
            report(button, text, needed.width(), room.width());
            report(button, text, needed.height(), room.height());
            continue;
        }
        // A push button in the desktop's look: its text inside the style's margins.
        const QPushButton* push = qobject_cast<const QPushButton*>(button);
        const int margin = push ? 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) : 0;
        report(button, text, button->fontMetrics().horizontalAdvance(text) + margin, button->contentsRect().width());
    }
    return found;
}

// A file with a sound track in each of `languages`.
MediaFile SoundIn(std::initializer_list<const char*> languages)
{
    MediaFile file;
    for (const char* language : languages) {
        MediaStream sound;
        sound.kind = MediaStream::Kind::Audio;
        sound.language = language;
        file.contents.streams.push_back(sound);
    }
    return file;
}

// The texts of a menu and of its sub-menus in order, and the Alt-keys ('&') one menu gives twice.
struct MenuTexts {
    QStringList items;
    QStringList repeatedKeys;
};

void ReadMenu(const QMenu& menu, MenuTexts& read)
{
    std::set<QChar> keys;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        const QString text = action->text();
        read.items << text;
        const qsizetype amp = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
        if (amp >= 0 && !keys.insert(text[amp + 1].toUpper()).second)
            read.repeatedKeys << text;
        if (action->menu())
            ReadMenu(*action->menu(), read);
    }
}

MenuTexts ReadMenu(const QMenu& menu)
{
    MenuTexts read;
    ReadMenu(menu, read);
    return read;
}

class TranslationTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { loaded = InstallTranslations(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { InstallTranslations(QLocale(QLocale::English)); }

    testsupport::WindowHome home;
    FakePlatform fake;
    QString loaded;
};

TEST_P(TranslationTest, LocaleLoadsOursAndQtsOwn)
{
    EXPECT_TRUE(loaded.endsWith(QStringLiteral("clipforge_%1.qm").arg(QString::fromLatin1(GetParam())))) << qPrintable(loaded);
    EXPECT_NE(QCoreApplication::translate("CAppDlg", "Add Files"), QStringLiteral("Add Files"));
    // Qt's own boxes speak the language too: their Yes and No.
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No);
    const QString yes = box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&'));
    EXPECT_EQ(yes, QString::fromUtf8(std::string(GetParam()) == "de" ? "Ja" : "Oui"));
}

TEST_P(TranslationTest, EveryWindowsTextsFitTheirControls)
{
    CAppDlg main(fake, fake);
    main.show();
    // A file listed once the list shows: its duration is wider than the German heading.
    QTableView* list = main.SourceListView();
    list->show();
    QApplication::processEvents();
    MediaFile listed;
    listed.sourcePath = home.DataFolder() + "/a.mp4";
    listed.durationSeconds = 120;
    main.SourceList()->Append(listed, "00:02:00");
    EXPECT_EQ(TooWide(main), QStringList());
    const QAbstractItemView* cells = list;  // what its texts need, as the view measures them
    for (int column : {SourceListModel::DurationColumn, SourceListModel::EstimateColumn})
        EXPECT_TRUE(testsupport::WaitFor([&] { return cells->sizeHintForColumn(column) <= list->columnWidth(column); }))
            << "column " << column << ": " << cells->sizeHintForColumn(column) << " > " << list->columnWidth(column);
    EXPECT_NE(main.findChild<CButtonST*>()->text(), QStringLiteral("Add Files"));

    CLoadingDialog loading(&main);
    EXPECT_EQ(TooWide(loading), QStringList());

    FitSizeDialog fit(&main);
    EXPECT_EQ(TooWide(fit), QStringList());

    profiles::EncoderSet encoders;
    PresetEditor editor(&main, QStringLiteral("Edit"), *profiles::Catalogue::Instance().Find(profiles::Catalogue::kShelfFirstId),
                        encoders, nullptr, home.DataFolder());
    EXPECT_EQ(TooWide(editor), QStringList());

    CEngineRunner runner;
    CMediaProfile profile;
    QueuePolicy policy = QueuePolicy::Window();
    policy.jobs = 1;
    JobQueue batch(policy, {&runner});
    MediaFile source;
    source.sourcePath = home.DataFolder() + "/a.mp4";
    batch.Add(source, profile.Selected(), home.DataFolder());
    CConvertingProgressDialog progress(nullptr, batch, fake, fake);
    EXPECT_EQ(TooWide(progress), QStringList());

    // The naming template's question in the desktop's own dialog, as Names... opens it.
    platform::QtMessages boxes(nullptr, "Brevonix Clipforge");
    CAppDlg naming(boxes, fake);
    QString askedTitle;
    QStringList askedTooWide;
    int askedWidth = 0;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* asked = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!asked)
            return;
        user.stop();
        askedTitle = asked->windowTitle();
        askedTooWide = TooWide(*asked);
        askedWidth = asked->width();
        asked->reject();
    });
    user.start();
    naming.NamesButton()->click();
    EXPECT_FALSE(askedTitle.isEmpty());
    EXPECT_NE(askedTitle, QStringLiteral("Output Names"));
    EXPECT_EQ(askedTooWide.join(u'|').toStdString(), "");
    // No wider than the window it belongs to, so that a small screen shows all of it.
    EXPECT_LE(askedWidth, naming.width());
}

// Every item of the window's menus in the language, built as the window builds them; no
// menu gives one Alt-key twice.
TEST_P(TranslationTest, EveryMenuSpeaksTheLanguage)
{
    const std::vector<MediaFile> files{SoundIn({"eng", "jpn"})};
    app::FolderSettings settings;
    const std::pair<const char*, std::function<MenuTexts()>> menus[] = {
        {"snapshot", [] { QMenu m; CAppDlg::BuildMenu(CAppDlg::kSnapshotMenu, m); return ReadMenu(m); }},
        {"trim", [] { QMenu m; CAppDlg::BuildMenu(CAppDlg::kTrimMenu, m); return ReadMenu(m); }},
        {"tracks", [&] { QMenu m; AddTrackMenu(m, profiles::StreamChoice(), files); return ReadMenu(m); }},
        {"loudness", [] { QMenu m; loudnessmenu::AddTo(m, 0); return ReadMenu(m); }},
        {"folders",
         [&] {
             QWidget owner;
             FolderAdding adding(owner, settings, fake, [] { return QRect(); });
             return ReadMenu(*adding.Menu());
         }},
    };
    for (const auto& [name, build] : menus) {
        InstallTranslations(QLocale(QLocale::English));
        const MenuTexts english = build();
        InstallTranslations(QLocale(QString::fromLatin1(GetParam())));
        const MenuTexts shown = build();
        EXPECT_GT(english.items.size(), 1) << name;
        ASSERT_EQ(shown.items.size(), english.items.size()) << name;
        for (qsizetype i = 0; i < shown.items.size(); ++i)
            EXPECT_NE(shown.items[i].toStdString(), english.items[i].toStdString()) << name;
        EXPECT_EQ(shown.repeatedKeys.join(u'|').toStdString(), "") << name;
    }
}

// The texts the core composes come out in the language too, with their parts in place.
TEST(TranslationTexts, CoreComposedTextsComeOutGerman)
{
    InstallTranslations(QLocale(QStringLiteral("de")));
    testsupport::WindowHome home;
    const BatchNotifier::Notice notice = BatchNotifier::Compose(2, 1, "a.mp4: gone");
    EXPECT_EQ(notice.summary, "Konvertierung abgeschlossen");
    EXPECT_EQ(notice.body, "2 Dateien konvertiert, 1 fehlgeschlagen.\nErster Fehler: a.mp4: gone");
    EXPECT_EQ(profiles::RefusedPresetsItemText(3), "3 Vorlagendateien nicht geladen...");

    // A saved batch that is not JSON: its reason names the file in a German sentence.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString() + "/queue.json";
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[1]");
    file.close();
    SavedQueue saved;
    std::string reason;
    ReadQueueFile(path, saved, reason);
    EXPECT_EQ(reason, path + " enthält keinen gespeicherten Stapel (der Text ist kein JSON-Objekt)");

    // A preset file refused for a filter option that reads a file: three parts in one sentence.
    profiles::Preset preset;
    const profiles::PresetFileOutcome refused = profiles::ReadPresetText(
        R"({"format": "clipforge-preset", "version": 1, "name": "Titled", "extension": ".mp4",
            "options": ["-vf", "drawtext=textfile=t.txt"]})",
        preset);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason, "-vf: drawtext mit textfile ist in einer Vorlage nicht erlaubt (damit wird eine Datei gelesen)");

    // The list's tip on what a file carries.
    MediaFile tracks = SoundIn({"jpn", "eng"});
    MediaStream picture;
    picture.kind = MediaStream::Kind::Video;
    picture.rotation = 90;
    tracks.contents.streams.push_back(picture);
    EXPECT_EQ(sources::StreamSummary(tracks), "2 Tonspuren (jpn, eng), um 90° gedreht");

    // Why a naming template is refused, with the token it does not know in its place.
    EXPECT_EQ(NameTemplateProblem("{nam}"),
              "unbekannter Platzhalter {nam} (die Platzhalter sind {name} {preset} {size} {date} {counter} {folder})");

    // The format menu's groups of the program's own; the presets keep their names.
    FakePlatform fake;
    CAppDlg main(fake, fake);
    QMenu menu;
    main.BuildFormatMenu(menu);
    QStringList titles;
    for (const QAction* action : menu.actions())
        titles << action->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("Mobilgerät"))) << qPrintable(titles.join(u'|'));
    EXPECT_TRUE(titles.contains(QStringLiteral("Meine Vorlagen"))) << qPrintable(titles.join(u'|'));
    EXPECT_TRUE(titles.contains(QStringLiteral("iPod")));
    EXPECT_FALSE(titles.contains(QStringLiteral("Mobile Device")));
    InstallTranslations(QLocale(QLocale::English));
    EXPECT_EQ(BatchNotifier::Compose(2, 1, "").body, "2 files converted, 1 failed.");
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationTest, ::testing::ValuesIn(kLanguages));

// Every text of every shipped language has its translation: none unfinished, none empty.
TEST(TranslationFiles, EveryMessageIsTranslated)
{
    for (const char* language : kLanguages) {
        QFile file(QStringLiteral(CLIPFORGE_SOURCE_FOLDER "/translations/clipforge_%1.ts").arg(QString::fromLatin1(language)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language;
        const QString ts = QString::fromUtf8(file.readAll());
        const int messages = static_cast<int>(ts.count(QStringLiteral("<message")));
        EXPECT_GT(messages, 100) << language;
        EXPECT_EQ(ts.count(QStringLiteral("type=\"unfinished\"")), 0) << language;
        EXPECT_EQ(ts.count(QStringLiteral("type=\"vanished\"")) + ts.count(QStringLiteral("type=\"obsolete\"")), 0) << language;
        EXPECT_EQ(ts.count(QRegularExpression(QStringLiteral("<translation>\\s*</translation>|<translation/>"))), 0) << language;
        EXPECT_EQ(static_cast<int>(ts.count(QStringLiteral("<translation>"))), messages) << language;

        // Each translation keeps its source's placeholders and as many Alt-key marks.
        const auto placeholders = [](const QString& text) {
            QStringList found;
            for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("%[1-9ds]")).globalMatch(text))
                found << m.captured();
            found.sort();
            return found;
        };
        const auto altKeys = [](const QString& text) { return text.count(QRegularExpression(QStringLiteral("&[^&\\s]"))); };
        QXmlStreamReader xml(ts);
        QString source;
        int compared = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                const QString translation = xml.readElementText();
                EXPECT_EQ(placeholders(translation).join(u' ').toStdString(), placeholders(source).join(u' ').toStdString()) << language << ": " << qPrintable(source);
                EXPECT_EQ(altKeys(translation), altKeys(source)) << language << ": " << qPrintable(source);
                ++compared;
            }
        }
        EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
        EXPECT_EQ(compared, messages) << language;
    }
}

}  // namespace
