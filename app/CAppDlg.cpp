#include "app/CAppDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <iostream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "app/CHtmlCtrl.h"
#include "app/ShownText.h"
#include "app/PreviewPane.h"
#include "controls/Mnemonics.h"
#include "controls/CButtonST.h"
#include "controls/CImageButton.h"
#include "controls/CImageSlider.h"
#include "controls/CLabel.h"
#include "controls/MainWindowLayout.h"
#include "controls/NoticeLine.h"
#include "base/TimeSizeText.h"
#include "controls/SkinFont.h"
#include "controls/SkinResources.h"
#include "base/AppNames.h"
#include "base/PathServices.h"
#include "app/CConvertingProgressDialog.h"
#include "conversion/CEngineRunner.h"
#include "base/TimeSizeText.h"
#include "platform/DialogUnits.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "app/FitSizeDialog.h"
#include "profiles/Catalogue.h"
#include "app/TrackMenu.h"
#include "profiles/FormatMenu.h"
#include "profiles/PresetCommands.h"
#include "app/LoudnessMenu.h"
#include "app/UserPresetMenu.h"
#include "profiles/UserPresets.h"
#include "preview/PlaybackGraph.h"
#include "preview/VideoArea.h"
#include "app/CLoadingDialog.h"

namespace {

constexpr const char* kNoFilesText = QT_TRANSLATE_NOOP("CAppDlg", "Please add at least one video file to convert.");
constexpr const char* kNoOutputFolderText = QT_TRANSLATE_NOOP("CAppDlg", "Output folder not exist. Please select another folder.");
constexpr const char* kNothingSelectedText = QT_TRANSLATE_NOOP("CAppDlg", "No files selected! Please select a file from list below to remove.");
constexpr const char* kRemoveQuestion = QT_TRANSLATE_NOOP("CAppDlg", "Are you sure you want to remove the selected files?");
constexpr const char* kNoFileAddedText = QT_TRANSLATE_NOOP("CAppDlg", "No file added. Please add a file to play.");
constexpr const char* kNoFileSelectedText = QT_TRANSLATE_NOOP("CAppDlg", "No file selected. Please select a file from list to play.");
constexpr const char* kRemoveFailedText = QT_TRANSLATE_NOOP("CAppDlg", "Internal error, failed to remove file from list");
constexpr const char* kOpenTitle = QT_TRANSLATE_NOOP("CAppDlg", "Open");
// The filter's names are shown and translated; its patterns are not.
constexpr const char* kVideoFilesName = QT_TRANSLATE_NOOP("CAppDlg", "Video Files");
constexpr const char* kAudioFilesName = QT_TRANSLATE_NOOP("CAppDlg", "Audio Files");
constexpr const char* kAllFilesName = QT_TRANSLATE_NOOP("CAppDlg", "All Files");
constexpr const char* kVideoPatterns =
    "*.avi;*.mpg;*.mpeg;*.mpe;*.dat;*.vob;*.mpv;*.m1v;*.m2v;*.mv1;*.mv2;*.mp1;*.mp2;*.mpv1;*.mpv2;"
    "*.mp1v;*.mp2v;*.wmv;*.asf;*.mp4;*.mov;*.3gp;*.ts;*.m2ts;*.tp;*.trp;*.3g2;*.rm;*.rmvb;*.flv;*.mkv;*.dv;*.nut;"
    "*nsv";
constexpr const char* kAudioPatterns = "*.mp3;*.m4a;*.mp2;*.mpa;*.wma;*.aac;*.ac3;*.ogg;*.aiff;*.ra;*.ram;*.wav;*.asf";

QString Local(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
// A group title or item of the format menu: the groups the program names are translated,
// the presets' own names are not (none of them is among the translations).
QString MenuText(const std::string& text) { return QCoreApplication::translate("Core", text.c_str()); }

constexpr const char* kInterruptedBatchFormat =
    QT_TRANSLATE_NOOP("CAppDlg", "A batch was interrupted: %d of its %d files are back in the list. Continue converts them under the same names.");
constexpr const char* kBrokenBatchText = QT_TRANSLATE_NOOP("CAppDlg", "The interrupted batch could not be read and was dropped: ");
// Said after the offer of a batch some of whose files cannot be read: then which, and why.
constexpr const char* kLeftOutText = QT_TRANSLATE_NOOP("CAppDlg", " Left out, as they cannot be read: ");
constexpr const char* kFinishedBatchLeftOutText =
    QT_TRANSLATE_NOOP("CAppDlg", "The interrupted batch was dropped: nothing of it is left to convert but files that cannot be read: ");
constexpr const char* kKeptBatchText = QT_TRANSLATE_NOOP("CAppDlg", "The interrupted batch is not used: ");
constexpr const char* kHeldElsewhereText = QT_TRANSLATE_NOOP("CAppDlg", "The saved batch belongs to another machine: ");
constexpr const char* kNotTakenOverText = QT_TRANSLATE_NOOP("CAppDlg", "The saved batch was not taken over: ");
constexpr const char* kUnsavedBatchText = QT_TRANSLATE_NOOP("CAppDlg", "This batch is not saved while it runs, so a crash would lose it: ");

// No button is a default one: Enter works the focused button only (see keyPressEvent).
CButtonST* MakeButton(const QString& text, QWidget* parent, const QRect& place)
{
    return MakeFormButton(text, parent, place);
}

// A link to a folder counts as one, since stat follows links. An empty path, a missing one or one
// that cannot be examined gives false.
bool IsFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

CAppDlg::CAppDlg(platform::IMessages& messages, platform::IShell& shell, QWidget* parent)
    : CBkDialogST(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      messages(messages),
      shell(shell)
{
    setWindowTitle(QString::fromUtf8(app::kMainWindowTitle));
    // Handed to the window system while it maps the window, in the first turn of the
    // event loop: the map need not wait for the icon's pictures.
    QTimer::singleShot(0, this, [this] { setWindowIcon(skin::AppIcon()); });
    // The form's size is the smallest; a larger window gives the list the room.
    setMinimumSize(SmallestSize());
    resize(minimumSize());
    SetBitmap(skin::id::kMainBackground);
    SetStretch(layout::kPictureStretch, minimumSize());
    skin::UseFormFont(*this);
    loader = std::make_unique<SourceLoader>(*this, messages, sources::CMediaInfoBinding::DefaultLibraryPath());
    presetMenu = std::make_unique<UserPresetMenu>(
        *this, session, messages, shell, [this](const profiles::Preset& chosen) { SelectPreset(chosen); },
        [this] { return ShownSource(); });
    connect(loader.get(), &SourceLoader::sourceProbed, this, &CAppDlg::AddSource);
    connect(loader.get(), &SourceLoader::loadingFinished, this, &CAppDlg::OnLoadingFinished);
    folderAdding = new FolderAdding(*this, session.Folders(), shell,
                                    [this] { return layout::Anchored(layout::kSourceList, layout::kAllEdges, Growth()); });
    connect(loader.get(), &SourceLoader::foldersRead, folderAdding, &FolderAdding::FoldersRead);
    connect(folderAdding, &FolderAdding::addFolderRequested, this, &CAppDlg::AddFolderFromDialog);

    CreateControls();
    LoadSettings();
    StartSavedBatchCheck();
    setAcceptDrops(true);
    // The usual quit keys end the window as its close box does: Ctrl+Q, and whatever
    // the desktop's scheme adds (its list may lack Ctrl+Q, as the Windows-like one does).
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
        quitKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    auto* quit = new QShortcut(this);
    quit->setKeys(quitKeys);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
}

QSize CAppDlg::SmallestSize() { return platform::DialogUnits(477, 270); }

CAppDlg::~CAppDlg()
{
    // What the reader posts is dropped with the window.
    if (savedBatchReader.joinable())
        savedBatchReader.join();
    // The player stops before anything it shows into goes.
    delete preview;
    // Waits for the probes under way; nothing it posts can arrive after this.
    loader.reset();
    // The list and its model read the session, which goes with the members, before the
    // window's children; and hiding the window on its way out makes the list measure its rows.
    delete std::exchange(sourceListView, nullptr);
    delete std::exchange(sourceList, nullptr);
}

void CAppDlg::CreateControls()
{
    addFilesButton = MakeButton(tr("Add Files"), this, platform::DialogRect(7, 7, 50, 14));
    removeFilesButton = MakeButton(tr("Remove Files"), this, platform::DialogRect(77, 7, 50, 14));
    connect(addFilesButton, &QPushButton::clicked, this, &CAppDlg::AddFilesFromDialog);
    ShowFolderMenuOn(addFilesButton);
    connect(removeFilesButton, &QPushButton::clicked, this, &CAppDlg::RemoveSelectedFiles);

    formatCaption = MakeFormCaption(tr("Output Format:"), this, QRect(10, 321, 95, 24), 9, Qt::white);
    formatButton = CHoverImageButton::CreateFormatSelector(this);
    connect(formatButton, &QPushButton::clicked, this, &CAppDlg::OnFormatButton);
    // Kept from the form for its place only; it has no use.
    changeButton = MakeButton(tr("Change"), this, QRect(QPoint(457, 321), platform::DialogUnits(50, 14)));
    changeButton->hide();

    pathCaption = MakeFormCaption(tr("Output Path:"), this, QRect(10, 350, 95, 24), 9, Qt::white);
    outputPathBox = new QLineEdit(this);
    outputPathBox->setGeometry(layout::kOutputPathBox);
    outputPathBox->setReadOnly(true);
    browseButton = MakeButton(tr("Browse"), this, QRect(QPoint(457, 350), platform::DialogUnits(50, 14)));
    connect(browseButton, &QPushButton::clicked, this, &CAppDlg::OnBrowse);
    // How the outputs are named beside the format, and whether they go beside their
    // sources beside Convert.
    namesButton = MakeButton(tr("Names..."), this, QRect(QPoint(457, 321), platform::DialogUnits(50, 14)));
    connect(namesButton, &QPushButton::clicked, this, &CAppDlg::OnNames);
    besideSourceBox = new QCheckBox(tr("Beside the so&urce"), this);
    besideSourceBox->setGeometry(QRect(150, 392, 220, 24));
    QPalette onGround = besideSourceBox->palette();
    onGround.setColor(QPalette::WindowText, Qt::white);
    besideSourceBox->setPalette(onGround);
    besideSourceBox->setToolTip(tr("Each output goes into its source's folder instead of the output path."));
    connect(besideSourceBox, &QCheckBox::toggled, this, &CAppDlg::SetBesideSource);
    convertButton = MakeButton(tr("Convert"), this, QRect(QPoint(40, 389), platform::DialogUnits(60, 20)));
    connect(convertButton, &QPushButton::clicked, this, &CAppDlg::OnConvert);
    // Alt-keys; the preview's buttons have P, S, N and O, the saved batch's notice C, D and T.
    skin::SetMnemonics(addFilesButton, tr("A", "Alt-key letter of Add Files"));
    skin::SetMnemonics(removeFilesButton, tr("R", "Alt-key letter of Remove Files"));
    skin::SetMnemonics(browseButton, tr("B", "Alt-key letter of Browse"));
    skin::SetMnemonics(namesButton, tr("M", "Alt-key letter of Names..."));
    skin::SetMnemonics(convertButton, tr("V", "Alt-key letter of Convert"));
    skin::SetMnemonics(formatButton, tr("F", "Alt-key letter of the format button"), skin::MnemonicShown::NotDrawn);
    // The captions name what stands beside them.
    formatCaption->setBuddy(formatButton);
    pathCaption->setBuddy(outputPathBox);

    instructionsPane = new CHtmlCtrl(this);
    instructionsPane->setGeometry(layout::kSourceList);
    instructionsPane->setAccessibleName(tr("Instructions"));
    // The page is read and laid out in the first turn of the event loop, while the
    // window system maps the window: the map need not wait for its text.
    QTimer::singleShot(0, instructionsPane, [this] { LoadStartPage(); });
    connect(instructionsPane, &CHtmlCtrl::command, this,
            [this](const QByteArray& text) { OnInstructionsCommand(text.toStdString()); });

    sourceList = new SourceListModel(session, this);
    trimControl = std::make_unique<TrimControl>(*sourceList);

    batchNotice = new NoticeLine(this);
    batchNotice->SetArea(layout::kSourceList);
    connect(batchNotice, &NoticeLine::chosen, this, [this](int choice) {
        if (noticeOffersTakeOver)
            TakeOverSavedBatch();
        else if (choice == 0)
            ContinueSavedBatch();
        else
            DiscardSavedBatch();
    });

    preview = new PreviewPane(*this, messages);
    connect(preview, &PreviewPane::playRequested, this, &CAppDlg::OnPlay);
    connect(preview, &PreviewPane::snapshotMenuRequested, this,
            [this](const QPoint& at) { ShowPopupMenu(kSnapshotMenu, at.x(), at.y()); });
    SetTabOrder();

    // Anchored at the window's edges: the list takes the room a larger window has, the
    // output rows stay at the foot and Browse and the preview at the right.
    using namespace layout;
    Anchor(instructionsPane, kAllEdges);
    for (QWidget* part : std::initializer_list<QWidget*>{formatCaption, formatButton, pathCaption, convertButton})
        Anchor(part, kLeft | kBottom);
    Anchor(outputPathBox, kLeft | kRight | kBottom);
    Anchor(browseButton, kRight | kBottom);
    Anchor(namesButton, kRight | kBottom);
    Anchor(besideSourceBox, kLeft | kBottom);
}

void CAppDlg::Anchor(QWidget* part, unsigned edges)
{
    anchoredParts.push_back({part, part->geometry(), edges});
    part->setGeometry(layout::Anchored(part->geometry(), edges, Growth()));
}

QSize CAppDlg::Growth() const
{
    return (size() - minimumSize()).expandedTo(QSize(0, 0));
}

void CAppDlg::PlaceControls()
{
    const QSize growth = Growth();
    for (const AnchoredPart& part : anchoredParts)
        part.widget->setGeometry(layout::Anchored(part.place, part.edges, growth));
    batchNotice->SetArea(layout::Anchored(layout::kSourceList, layout::kAllEdges, growth));
    preview->SetOffset(QPoint(growth.width(), 0));
}

void CAppDlg::resizeEvent(QResizeEvent* event)
{
    CBkDialogST::resizeEvent(event);
    PlaceControls();
}

void CAppDlg::LoadStartPage()
{
    // Read only when it is a regular file: a named pipe there would hold up the start.
    const QString startPage = StartPagePath(QCoreApplication::applicationDirPath());
    std::string problem;
    // This open only checks the file: the descriptor is closed at once, and the pane reads the
    // page again by its address. A failure without a problem text passes silently and leaves the
    // pane empty.
    if (const int page = app::OpenRegularFile(startPage.toLocal8Bit().toStdString(), problem); page >= 0) {
        ::close(page);
        instructionsPane->setSource(QUrl::fromLocalFile(startPage));
    } else if (!problem.empty()) {
        std::cerr << "clipforge: the start page is not shown: " << problem << "\n";
    }
}

QTableView* CAppDlg::SourceListView()
{
    // Made when it is first shown or asked for: until files come, the start page stands
    // in its place, and the window opens sooner without it.
    if (sourceListView)
        return sourceListView;
    sourceListView = new QTableView(this);
    sourceListView->setModel(sourceList);
    sourceListView->setGeometry(layout::kSourceList);
    Anchor(sourceListView, layout::kAllEdges);
    // Every column fits in the list's width: the duration, the estimate and the output's
    // name as wide as their texts, the name taking what is left.
    QHeaderView* header = sourceListView->horizontalHeader();
    header->setSectionResizeMode(SourceListModel::NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(SourceListModel::OutputColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(SourceListModel::DurationColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(SourceListModel::EstimateColumn, QHeaderView::ResizeToContents);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The header measures its columns on its own changes only: the texts of rows that come
    // (or change) later are measured again, or a duration wider than its heading ("Dauer")
    // would be cut.
    // Once per turn of the event loop however many rows came in it: a folder's rows come
    // hundreds at a time, and each measure reads up to a thousand rows' texts.
    const auto measure = [this, header] {
        if (std::exchange(headerMeasurePending, true))
            return;
        QMetaObject::invokeMethod(
            header,
            [this, header] {
                headerMeasurePending = false;
                QMetaObject::invokeMethod(header, "resizeSections");
            },
            Qt::QueuedConnection);
    };
    connect(sourceList, &QAbstractItemModel::rowsInserted, header, measure);
    connect(sourceList, &QAbstractItemModel::dataChanged, header, measure);
    sourceListView->verticalHeader()->hide();
    sourceListView->verticalHeader()->setDefaultSectionSize(sourceListView->fontMetrics().height() + 6);
    sourceListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    sourceListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sourceListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sourceListView->setShowGrid(true);
    sourceListView->setWordWrap(false);
    sourceListView->setTextElideMode(Qt::ElideLeft);
    sourceListView->setTabKeyNavigation(false);  // Tab leaves the list instead of walking its cells
    sourceListView->setAccessibleName(tr("Files"));
    // One menu: the selected file's part, then adding folders.
    sourceListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sourceListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QPoint shown = sourceListView->viewport()->mapToGlobal(at);
        ShowPopupMenu(kTrimMenu, shown.x(), shown.y());
    });
    sourceListView->hide();
    setTabOrder(instructionsPane, sourceListView);
    setTabOrder(sourceListView, preview->SeekBar());
    return sourceListView;
}

void CAppDlg::ShowSourceList()
{
    // The call also makes the view when needed, which is why the pointer can be used directly
    // below. While the window itself is not yet shown, as during construction, isVisible() is
    // false even after show(); the swap then simply runs again with the same result.
    if (SourceListView()->isVisible())
        return;
    instructionsPane->hide();
    sourceListView->show();
}

QModelIndexList CAppDlg::SelectedRows() const
{
    // Asking for the selection does not create the view: before the list is first shown there are
    // no rows to select, and the result is empty.
    return sourceListView ? sourceListView->selectionModel()->selectedRows() : QModelIndexList();
}

void CAppDlg::SetTabOrder()
{
    // Reading order: the top row, the left pane, the preview, then the output rows.
    // Hidden controls (Pause or Play, the list or the start page) are passed over.
    // The list joins after the start page when it is made.
    QWidget* const order[] = {addFilesButton,
                              removeFilesButton,
                              instructionsPane,
                              preview->SeekBar(),
                              preview->PlayButton(),
                              preview->PauseButton(),
                              preview->StopButton(),
                              preview->SnapshotButton(),
                              preview->SnapshotMenuButton(),
                              formatButton,
                              outputPathBox,
                              browseButton,
                              namesButton,
                              besideSourceBox,
                              convertButton};
    for (std::size_t k = 1; k < std::size(order); ++k)
        setTabOrder(order[k - 1], order[k]);
}

QString CAppDlg::StartPagePath(const QString& programFolder)
{
    // Beside the program in a build tree; under share/ once installed.
    const QString beside = programFolder + QStringLiteral("/start.html");
    const QString installed = programFolder + QStringLiteral("/" CLIPFORGE_START_PAGE_FOLDER "/start.html");
    // With a page in both places the one beside the program wins. With neither, the path beside
    // the program is returned all the same, and LoadStartPage finds that it cannot be opened.
    if (QFileInfo::exists(beside) || !QFileInfo::exists(installed))
        return beside;
    return QDir::cleanPath(installed);
}

void CAppDlg::LoadSettings()
{
    platform::ShowNotices(messages, session.LoadSettings());
    outputPathBox->setText(Local(OutputFolder()));
    formatButton->setText(Local(Profile().GetPresetName()));
    const QSignalBlocker quiet(besideSourceBox);
    besideSourceBox->setChecked(session.Folders().besideSource);
}

// --- Convert and the start page ----------------------------------------------------------

void CAppDlg::OnConvert()
{
    if (Sources().empty()) {
        messages.ShowMessage(ShownText(tr(kNoFilesText)), "");
        return;
    }
    // A plain file at the output path is no folder to write into either. Beside the
    // source the output folder is not written to.
    if (!session.Folders().besideSource && !IsFolder(OutputFolder())) {
        messages.ShowMessage(ShownText(tr(kNoOutputFolderText)), "");
        return;
    }
    // A fresh batch takes the place of one that was offered to continue.
    if (HasSavedBatch()) {
        batchNotice->hide();
        session.ForgetSavedBatch();
    }
    RunBatch({});
}

void CAppDlg::RunBatch(std::vector<QueuedJob> restored)
{
    savedBatchPending = false;
    if (const std::string why = session.UnsavedBecause(); !why.empty()) {
        noticeOffersTakeOver = false;
        batchNotice->ShowNotice(tr(kUnsavedBatchText) + Local(why + "."), NoticeLine::Tone::Failed);
    }
    CConvertingProgressDialog progressWindow(this, session.NewBatch(std::move(restored)), messages, shell);
    connect(&progressWindow, &CConvertingProgressDialog::batchEnded, this, &CAppDlg::batchEnded);
    batchRunning = true;
    progressWindow.exec();
    batchRunning = false;
    AddFiles(std::exchange(heldFiles, {}));
}

void CAppDlg::OnInstructionsCommand(const std::string& command)
{
    if (command == "addvideofile")
        AddFilesFromDialog();
    else if (command == "addfolder")
        AddFolderFromDialog();
}

void CAppDlg::StartSavedBatchCheck()
{
    savedBatchPending = true;
    savedBatchReader = std::thread([this] {
        auto found = std::make_shared<Session::FoundBatch>(Session::ReadSavedBatch());
        QMetaObject::invokeMethod(
            this,
            [this, found] {
                // A batch started meanwhile has taken the saved batch's place.
                if (!std::exchange(savedBatchPending, false))
                    return;
                std::string reason;
                const Session::SavedBatch taken = session.TakeFoundBatch(std::move(*found), reason);
                ShowSavedBatch(taken, reason);
            },
            Qt::QueuedConnection);
    });
}

void CAppDlg::CheckSavedBatch()
{
    std::string reason;
    const Session::SavedBatch found = session.CheckSavedBatch(reason);
    ShowSavedBatch(found, reason);
}

void CAppDlg::ShowSavedBatch(Session::SavedBatch found, const std::string& reason)
{
    if (found == Session::SavedBatch::Broken)
        batchNotice->ShowNotice(tr(kBrokenBatchText) + Local(reason), NoticeLine::Tone::Failed);
    if (found == Session::SavedBatch::Kept)
        batchNotice->ShowNotice(tr(kKeptBatchText) + Local(reason), NoticeLine::Tone::Failed);
    noticeOffersTakeOver = found == Session::SavedBatch::HeldElsewhere;
    if (noticeOffersTakeOver)
        batchNotice->ShowChoice(tr(kHeldElsewhereText) + Local(reason + "."), NoticeLine::Tone::Failed,
                                {tr("&Take Over")});
    if (found == Session::SavedBatch::Finished && !reason.empty())
        batchNotice->ShowNotice(tr(kFinishedBatchLeftOutText) + Local(reason + "."), NoticeLine::Tone::Failed);
    if (found != Session::SavedBatch::Offered)
        return;
    const SavedQueue& recovered = session.Recovered();
    for (const QueuedJob& job : recovered.jobs)
        if (!job.Ended())
            sourceList->Append(job.source, FormatSeconds(static_cast<int32_t>(job.source.durationSeconds)));
    ShowSourceList();
    QString text = QString::asprintf(tr(kInterruptedBatchFormat).toUtf8().constData(), static_cast<int>(recovered.Unfinished()),
                                     static_cast<int>(recovered.jobs.size()));
    if (!reason.empty())
        text += tr(kLeftOutText) + Local(reason + ".");
    batchNotice->ShowChoice(text, NoticeLine::Tone::Done, {tr("&Continue"), tr("&Discard")});
}

void CAppDlg::TakeOverSavedBatch()
{
    std::string reason;
    batchNotice->hide();
    if (!session.TakeOverSavedBatch(reason)) {
        noticeOffersTakeOver = false;
        batchNotice->ShowNotice(tr(kNotTakenOverText) + Local(reason + "."), NoticeLine::Tone::Failed);
        return;
    }
    CheckSavedBatch();
}

void CAppDlg::ContinueSavedBatch()
{
    if (!HasSavedBatch())
        return;
    // Hidden before the batch starts, because RunBatch does not return until its window closes and
    // the offer would stand behind it all that time.
    batchNotice->hide();
    RunBatch(session.TakeSavedBatch());
}

void CAppDlg::DiscardSavedBatch()
{
    if (!HasSavedBatch())
        return;
    batchNotice->hide();
    // The rows it put back go again; files added since stay.
    for (const std::string& path : session.DiscardSavedBatch()) {
        // Looked up afresh for each path, since taking out a row moves those below it up. A file
        // the user has already removed gives a negative row and is passed over.
        const int row = session.FindSource(path);
        if (row >= 0)
            sourceList->removeRows(row, 1);
    }
}

// --- Adding files ------------------------------------------------------------------------

void CAppDlg::AddFilesFromDialog()
{
    // Files handed over meanwhile wait for the dialog: a load would disable the window,
    // and the dialog with it.
    choosingFiles = true;
    const std::vector<std::string> chosen = shell.OpenFiles(ShownText(tr(kOpenTitle)), app::GetVideosFolder(), FileFilter());
    choosingFiles = false;
    AddFiles(std::exchange(heldFiles, {}));
    QueueFiles(chosen);
}

void CAppDlg::ShowFolderMenuOn(QWidget* part)
{
    part->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(part, &QWidget::customContextMenuRequested, this,
            [this, part](const QPoint& at) { folderAdding->Menu()->popup(part->mapToGlobal(at)); });
}

void CAppDlg::AddFolderFromDialog()
{
    choosingFiles = true;
    const std::string folder = folderAdding->ChooseFolder();
    choosingFiles = false;
    AddFiles(std::exchange(heldFiles, {}));
    if (!folder.empty())
        QueueFiles({folder});
}

std::string CAppDlg::FileFilter() const
{
    return ShownText(tr(kVideoFilesName) + QLatin1Char('|') + QLatin1String(kVideoPatterns) + QLatin1Char('|') +
                     tr(kAudioFilesName) + QLatin1Char('|') + QLatin1String(kAudioPatterns) + QLatin1Char('|') +
                     tr(kAllFilesName) + QStringLiteral("|*.*||"));
}

// Only the paths that are too long are dropped; the others of the same drop go on in their order.
// A path of exactly kDropPathBuffer bytes is already too long, as the test asks for fewer.
void CAppDlg::AddDroppedFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> accepted;
    for (const std::string& path : paths) {
        // A path cut to the buffer would name some other file: leave it out instead.
        if (path.size() < kDropPathBuffer)
            accepted.push_back(path);
    }
    QueueFiles(accepted);
}

void CAppDlg::AddFiles(const std::vector<std::string>& paths)
{
    // A load would disable this window and with it the progress window over it.
    if (batchRunning || choosingFiles) {
        // Added at the end, so several hand-overs keep the order they came in. RunBatch and
        // AddFilesFromDialog release them when they finish.
        heldFiles.insert(heldFiles.end(), paths.begin(), paths.end());
        return;
    }
    QueueFiles(paths);
}

std::vector<std::string> CAppDlg::TakePresetFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> media;
    const bool nonePending = pendingPresetFiles.empty();
    for (const std::string& path : paths)
        (profiles::IsPresetFileName(path) ? pendingPresetFiles : media).push_back(path);
    // After the drop or the hand-over has returned: the import may ask questions.
    if (nonePending && !pendingPresetFiles.empty())
        QTimer::singleShot(0, this, [this] {
            ImportPresetFiles(std::exchange(pendingPresetFiles, {}));
            emit presetFilesImported();
        });
    return media;
}

void CAppDlg::QueueFiles(const std::vector<std::string>& given)
{
    const std::vector<std::string> paths = TakePresetFiles(given);
    loader->SetKinds(session.Folders().kinds);
    if (paths.empty() || !loader->QueueFiles(paths))
        return;
    ShowSourceList();
}

void CAppDlg::AddSource(const std::string& path, const sources::ProbeFacts& facts, const std::string& addedRoot)
{
    MediaFile record = sources::SourceRecord(path, facts);
    record.addedRoot = addedRoot;
    sourceList->Append(std::move(record), facts.durationText);
}

void CAppDlg::OnLoadingFinished()
{
    // Sent before a postponed close is carried out, so listeners can still read the list while the
    // window is open.
    emit loadingFinished();
    if (closeRequested) {
        // Cleared before close(), because closeEvent sets it again if the loader is still not
        // ready to stop.
        closeRequested = false;
        close();
    }
}

void CAppDlg::RemoveSelectedFiles()
{
    std::vector<int> rows;
    for (const QModelIndex& index : SelectedRows())
        rows.push_back(index.row());
    if (rows.empty()) {
        messages.ShowMessage(ShownText(tr(kNothingSelectedText)), "");
        return;
    }
    if (!messages.AskYesNo(ShownText(tr(kRemoveQuestion)), "", platform::IMessages::Icon::Question))
        return;
    // From the last row up, so the positions still to go stay valid.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
        if (!sourceList->removeRows(row, 1))
            messages.ShowMessage(ShownText(tr(kRemoveFailedText)), "");
    }
}

// --- The format menu ---------------------------------------------------------------------

void CAppDlg::BuildMenu(int menuId, QMenu& menu)
{
    if (menuId == kSnapshotMenu) {
        menu.addAction(tr("Take Snapshot"))->setData(kTakeSnapshotCommand);
        menu.addAction(tr("Open Snapshot Folder"))->setData(kOpenSnapshotFolderCommand);
        menu.addAction(tr("Change Snapshot Folder"))->setData(kChangeSnapshotFolderCommand);
        return;
    }
    if (menuId == kTrimMenu) {
        menu.addAction(tr("Set Start"))->setData(kSetTrimStartCommand);
        menu.addAction(tr("Set End"))->setData(kSetTrimEndCommand);
        menu.addAction(tr("Clear Trim"))->setData(kClearTrimCommand);
        return;
    }
    if (menuId != kFormatMenu)
        return;
    const profiles::Catalogue& catalogue = profiles::Catalogue::Instance();
    const std::function<void(QMenu&, const profiles::FormatMenuGroup&)> fill =
        [&](QMenu& into, const profiles::FormatMenuGroup& group) {
            for (int command : group.commands)
                into.addAction(MenuText(catalogue.MenuItemText(command)))->setData(command);
            for (const profiles::FormatMenuGroup& sub : group.subGroups)
                fill(*into.addMenu(MenuText(sub.title)), sub);
        };
    for (const profiles::FormatMenuGroup& group : catalogue.Menu())
        fill(*menu.addMenu(MenuText(group.title)), group);
}

void CAppDlg::BuildFormatMenu(QMenu& menu) const
{
    BuildMenu(kFormatMenu, menu);
    loudnessmenu::AddTo(menu, session.Folders().loudness);
    AddTrackMenu(menu, session.Tracks(), Sources());
    presetMenu->AddTo(menu);
}

int CAppDlg::ShowPopupMenu(int menuId, int x, int y)
{
    // Built afresh for each showing; it marks no current item.
    QMenu menu(this);
    if (menuId == kFormatMenu)
        BuildFormatMenu(menu);
    else
        BuildMenu(menuId, menu);
    if (menuId == kTrimMenu) {
        menu.addSeparator();
        folderAdding->AddTo(menu);
    }
    if (menu.isEmpty())
        return 0;
    QAction* chosen = menu.exec(QPoint(x, y));
    const int command = chosen ? chosen->data().toInt() : 0;
    if (command != 0)
        OnMenuCommand(command);
    return command;
}

void CAppDlg::OnFormatButton()
{
    // The button's lower left corner in screen coordinates, so the menu opens just below it.
    const QPoint bottomLeft = formatButton->mapToGlobal(QPoint(0, formatButton->height()));
    ShowPopupMenu(kFormatMenu, bottomLeft.x(), bottomLeft.y());
}

void CAppDlg::OnTrimCommand(int command)
{
    const QModelIndexList selected = SelectedRows();
    const int row = selected.size() == 1 ? selected.front().row() : -1;
    double position = -1;
    if (!preview->Graph() || !preview->Graph()->GetPositionSeconds(position))
        position = -1;
    const std::string said = command == kClearTrimCommand ? trimControl->Clear(row)
                             : command == kSetTrimStartCommand ? trimControl->SetStart(row, preview->File(), position)
                                                               : trimControl->SetEnd(row, preview->File(), position);
    if (!said.empty())
        messages.ShowMessage(said, "");
}

void CAppDlg::OnMenuCommand(int command)
{
    switch (command) {
    case kTakeSnapshotCommand: TakeSnapshot(); break;
    case kOpenSnapshotFolderCommand: OnOpenSnapshotFolder(); break;
    case kChangeSnapshotFolderCommand: OnChangeSnapshotFolder(); break;
    case kSetTrimStartCommand:
    case kSetTrimEndCommand:
    case kClearTrimCommand: OnTrimCommand(command); break;
    default: OnFormatCommand(command); break;
    }
}

bool CAppDlg::OnFormatCommand(int command)
{
    if (presetMenu->OnCommand(command))
        return true;
    if (platform::Notices said; loudnessmenu::OnCommand(command, session.Folders(), said)) {
        platform::ShowNotices(messages, said);
        return true;
    }
    if (profiles::StreamChoice tracks = session.Tracks(); ApplyTrackCommand(command, Sources(), tracks)) {
        session.ChooseTracks(tracks);
        return true;
    }
    const profiles::Catalogue& catalogue = profiles::Catalogue::Instance();
    if (command == profiles::Catalogue::kFitInCommand) {
        int64_t bytes = 0;
        if (FitSizeDialog::Ask(this, bytes))
            SelectPreset(catalogue.FitIn(bytes));
        return true;
    }
    const profiles::Preset* chosen = catalogue.FindByCommand(command);
    if (chosen == nullptr)
        return false;
    SelectPreset(*chosen);
    return true;
}

void CAppDlg::SelectPreset(const profiles::Preset& chosen)
{
    // The session takes the choice first, because the display is then filled from the chosen
    // profile.
    session.Choose(chosen);
    UpdateProfileDisplay();
}

void CAppDlg::UpdateProfileDisplay()
{
    formatButton->setText(Local(Profile().GetPresetName()));
    sourceList->ProfileChanged();
}

// --- The user's presets -----------------------------------------------------------------

const MediaFile* CAppDlg::ShownSource() const
{
    if (Sources().empty())
        return nullptr;
    // Selected rows come in no promised order, so the smallest is sought; -1 means none yet. With
    // rows 4 and 2 selected the result is row 2, and with none max() turns -1 into row 0.
    int row = -1;
    for (const QModelIndex& index : SelectedRows())
        row = row < 0 ? index.row() : std::min(row, index.row());
    return &Sources()[static_cast<std::size_t>(std::max(row, 0))];
}

void CAppDlg::ImportPresetFiles(const std::vector<std::string>& paths)
{
    presetMenu->Import(paths);
}

// --- The output folder -------------------------------------------------------------------

void CAppDlg::OnBrowse()
{
    std::string chosen;
    platform::Notices said;
    const bool taken = app::BrowseForFolder(session.Folders(), true, shell, said, chosen);
    platform::ShowNotices(messages, said);
    if (taken)
        outputPathBox->setText(Local(chosen));
    sourceList->NamingChanged();
}

void CAppDlg::OnNames()
{
    std::string nameTemplate = session.Folders().nameTemplate;
    // On lines of their own, so that the dialog stays narrower than the window.
    const std::string question =
        ShownText(tr("How the outputs are named, without the extension: text and\n{name} {preset} {size} {date} "
                     "{counter} (or {counter:3}) {folder},\na \"/\" for a folder. Empty: {folder}/{name}."));
    if (messages.AskText(question, ShownText(tr("Output Names")), nameTemplate))
        SetNameTemplate(nameTemplate);
}

bool CAppDlg::SetNameTemplate(const std::string& nameTemplate)
{
    platform::Notices said;
    const std::string problem = session.SetNaming(nameTemplate, session.Folders().besideSource, said);
    platform::ShowNotices(messages, said);
    if (!problem.empty()) {
        messages.ShowMessage(ShownText(tr("This naming template cannot be used: %1.").arg(Local(problem))), "");
        return false;
    }
    sourceList->NamingChanged();
    return true;
}

void CAppDlg::SetBesideSource(bool beside)
{
    if (besideSourceBox->isChecked() != beside) {
        besideSourceBox->setChecked(beside);  // comes back here through toggled
        return;
    }
    platform::Notices said;
    session.SetNaming(session.Folders().nameTemplate, beside, said);
    platform::ShowNotices(messages, said);
    sourceList->NamingChanged();
}

// --- Window events -----------------------------------------------------------------------

void CAppDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter works the focused button, as Space does. It never ends the window: that
        // would throw the list away with one stray key.
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled())
            button->click();
        // Does not pass the key on, so the base class cannot act on Enter when no button has the
        // focus.
        return;
    case Qt::Key_Escape:
        // One stray key must not throw a list away: with files listed only the close
        // box and Ctrl+Q end the window. An empty window goes the close box's way, so
        // a load under way ends first.
        if (sourceList->rowCount() == 0 && !loader->IsLoading())
            close();
        // Leaves here even when the window stays open, which keeps the base class from closing it
        // on Escape.
        return;
    default:
        CBkDialogST::keyPressEvent(event);
    }
}

void CAppDlg::closeEvent(QCloseEvent* event)
{
    // Files still queued are dropped; the window goes once the files being probed are in.
    if (!loader->DropQueued()) {
        // Remembers the wish and refuses this event. When the last probe is in, OnLoadingFinished
        // calls close(), which comes through here once more.
        closeRequested = true;
        event->ignore();
        return;
    }
    CBkDialogST::closeEvent(event);
}

void CAppDlg::moveEvent(QMoveEvent* event)
{
    CBkDialogST::moveEvent(event);
    loader->OwnerMoved();
}

// The base class gets a new event with a smaller region in place of the one Qt sent.
void CAppDlg::paintEvent(QPaintEvent* event)
{
    // The video area paints itself; the background never paints over a playing video.
    QPaintEvent outside(event->region().subtracted(preview->VideoArea()->geometry()));
    CBkDialogST::paintEvent(&outside);
}

void CAppDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // Takes any drag with addresses in it, web links too; which of them are files on this machine
    // is sorted out when they are dropped.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CAppDlg::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Addresses that are not local files are skipped without a message. The rest go on as byte
        // paths, the form the list and the loader use.
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toLocal8Bit().toStdString());
    }
    event->acceptProposedAction();
    AddDroppedFiles(paths);
}

// --- The preview -------------------------------------------------------------------------

void CAppDlg::OnPlay()
{
    // Nothing to play leaves the preview as it is: a playing video keeps playing and
    // stays the one a snapshot is taken of.
    if (!sourceListView || !sourceListView->isVisible()) {
        messages.ShowMessage(ShownText(tr(kNoFileAddedText)), "");
        return;
    }
    const QModelIndexList selected = SelectedRows();
    int row = -1;
    for (const QModelIndex& index : selected)
        row = row < 0 ? index.row() : std::min(row, index.row());
    if (row < 0) {
        if (sourceList->rowCount() != 1) {
            messages.ShowMessage(ShownText(tr(kNoFileSelectedText)), "");
            return;
        }
        row = 0;
    }
    const MediaFile& source = Sources()[static_cast<std::size_t>(row)];
    preview->Play(source.sourcePath, source.problem);
}

void CAppDlg::TakeSnapshot()
{
    preview->TakeSnapshot(session.Folders().snapshotFolder);
}

void CAppDlg::OnOpenSnapshotFolder()
{
    // The message names the folder, so the user can still find it by hand.
    if (!shell.OpenFolder(SnapshotFolder()))
        messages.ShowMessage(platform::NoFileBrowserText(SnapshotFolder()), "");
}

void CAppDlg::OnChangeSnapshotFolder()
{
    std::string chosen;
    platform::Notices said;
    app::BrowseForFolder(session.Folders(), false, shell, said, chosen);
    platform::ShowNotices(messages, said);
}
