<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BatchNotifier</name>
    <message>
        <source>%1 file</source>
        <translation>%1 Datei</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>Conversion failed</source>
        <translation>Konvertierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>The file was not converted.</source>
        <translation>Die Datei wurde nicht konvertiert.</translation>
    </message>
    <message>
        <source>None of the %1 was converted.</source>
        <translation>Keine der %1 wurde konvertiert.</translation>
    </message>
    <message>
        <source>Conversion completed</source>
        <translation>Konvertierung abgeschlossen</translation>
    </message>
    <message>
        <source>%1 converted, %2 failed.</source>
        <translation>%1 konvertiert, %2 fehlgeschlagen.</translation>
    </message>
    <message>
        <source>%1 converted.</source>
        <translation>%1 konvertiert.</translation>
    </message>
    <message>
        <source>First failure: </source>
        <translation>Erster Fehler: </translation>
    </message>
</context>
<context>
    <name>CAppDlg</name>
    <message>
        <source>Please add at least one video file to convert.</source>
        <translation>Bitte fügen Sie mindestens eine Videodatei zum Konvertieren hinzu.</translation>
    </message>
    <message>
        <source>Output folder not exist. Please select another folder.</source>
        <translation>Der Ausgabeordner existiert nicht. Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>No files selected! Please select a file from list below to remove.</source>
        <translation>Keine Dateien ausgewählt! Bitte wählen Sie in der Liste unten eine Datei zum Entfernen aus.</translation>
    </message>
    <message>
        <source>Are you sure you want to remove the selected files?</source>
        <translation>Möchten Sie die ausgewählten Dateien wirklich entfernen?</translation>
    </message>
    <message>
        <source>No file added. Please add a file to play.</source>
        <translation>Keine Datei hinzugefügt. Bitte fügen Sie eine Datei zum Abspielen hinzu.</translation>
    </message>
    <message>
        <source>No file selected. Please select a file from list to play.</source>
        <translation>Keine Datei ausgewählt. Bitte wählen Sie in der Liste eine Datei zum Abspielen aus.</translation>
    </message>
    <message>
        <source>Internal error, failed to remove file from list</source>
        <translation>Interner Fehler: Die Datei konnte nicht aus der Liste entfernt werden</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Video Files</source>
        <translation>Videodateien</translation>
    </message>
    <message>
        <source>Audio Files</source>
        <translation>Audiodateien</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>A batch was interrupted: %d of its %d files are back in the list. Continue converts them under the same names.</source>
        <translation>Eine Stapelverarbeitung wurde unterbrochen: %d ihrer %d Dateien stehen wieder in der Liste. „Weiter“ konvertiert sie unter denselben Namen.</translation>
    </message>
    <message>
        <source>The interrupted batch could not be read and was dropped: </source>
        <translation>Die unterbrochene Stapelverarbeitung konnte nicht gelesen werden und wurde verworfen: </translation>
    </message>
    <message>
        <source> Left out, as they cannot be read: </source>
        <translation> Ausgelassen, da nicht lesbar: </translation>
    </message>
    <message>
        <source>The interrupted batch was dropped: nothing of it is left to convert but files that cannot be read: </source>
        <translation>Die unterbrochene Stapelverarbeitung wurde verworfen: Es bleiben nur Dateien, die nicht gelesen werden können: </translation>
    </message>
    <message>
        <source>The interrupted batch is not used: </source>
        <translation>Die unterbrochene Stapelverarbeitung wird nicht verwendet: </translation>
    </message>
    <message>
        <source>The saved batch belongs to another machine: </source>
        <translation>Die gespeicherte Stapelverarbeitung gehört zu einem anderen Rechner: </translation>
    </message>
    <message>
        <source>The saved batch was not taken over: </source>
        <translation>Die gespeicherte Stapelverarbeitung wurde nicht übernommen: </translation>
    </message>
    <message>
        <source>This batch is not saved while it runs, so a crash would lose it: </source>
        <translation>Diese Stapelverarbeitung wird während der Ausführung nicht gespeichert; ein Absturz würde sie verlieren: </translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Remove Files</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Output Format:</source>
        <translation>Ausgabeformat:</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>Output Path:</source>
        <translation>Zielordner:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Konvertieren</translation>
    </message>
    <message>
        <source>A</source>
        <comment>Alt-key letter of Add Files</comment>
        <translation>H</translation>
    </message>
    <message>
        <source>R</source>
        <comment>Alt-key letter of Remove Files</comment>
        <translation>E</translation>
    </message>
    <message>
        <source>B</source>
        <comment>Alt-key letter of Browse</comment>
        <translation>D</translation>
    </message>
    <message>
        <source>V</source>
        <comment>Alt-key letter of Convert</comment>
        <translation>K</translation>
    </message>
    <message>
        <source>F</source>
        <comment>Alt-key letter of the format button</comment>
        <translation>F</translation>
    </message>
    <message>
        <source>Instructions</source>
        <translation>Anleitung</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>&amp;Take Over</source>
        <translation>&amp;Übernehmen</translation>
    </message>
    <message>
        <source>&amp;Continue</source>
        <translation>&amp;Weiter</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Verwerfen</translation>
    </message>
    <message>
        <source>Take Snapshot</source>
        <translation>Standbild aufnehmen</translation>
    </message>
    <message>
        <source>Open Snapshot Folder</source>
        <translation>Standbildordner öffnen</translation>
    </message>
    <message>
        <source>Change Snapshot Folder</source>
        <translation>Standbildordner ändern</translation>
    </message>
    <message>
        <source>Names...</source>
        <translation>Benennen...</translation>
    </message>
    <message>
        <source>Beside the so&amp;urce</source>
        <translation>Im &amp;Quellordner</translation>
    </message>
    <message>
        <source>Each output goes into its source&apos;s folder instead of the output path.</source>
        <translation>Jede Ausgabedatei kommt in den Ordner ihrer Quelle statt in den Zielordner.</translation>
    </message>
    <message>
        <source>M</source>
        <comment>Alt-key letter of Names...</comment>
        <translation>B</translation>
    </message>
    <message>
        <source>Set Start</source>
        <translation>Anfang setzen</translation>
    </message>
    <message>
        <source>Set End</source>
        <translation>Ende setzen</translation>
    </message>
    <message>
        <source>Clear Trim</source>
        <translation>Kürzung aufheben</translation>
    </message>
    <message>
        <source>How the outputs are named, without the extension: text and
{name} {preset} {size} {date} {counter} (or {counter:3}) {folder},
a &quot;/&quot; for a folder. Empty: {folder}/{name}.</source>
        <translation>Wie die Ausgabedateien heißen, ohne Endung: Text und
{name} {preset} {size} {date} {counter} (oder {counter:3}) {folder},
ein „/“ für einen Ordner. Leer: {folder}/{name}.</translation>
    </message>
    <message>
        <source>Output Names</source>
        <translation>Ausgabenamen</translation>
    </message>
    <message>
        <source>This naming template cannot be used: %1.</source>
        <translation>Dieses Namensschema kann nicht verwendet werden: %1.</translation>
    </message>
</context>
<context>
    <name>CConvertingProgressDialog</name>
    <message>
        <source>Not started</source>
        <translation>Nicht begonnen</translation>
    </message>
    <message>
        <source>Converting</source>
        <translation>Wird konvertiert</translation>
    </message>
    <message>
        <source>Compeleted</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>converted before the batch was interrupted</source>
        <translation>vor der Unterbrechung konvertiert</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>CO</source>
        <comment>Alt-key letters of Cancel and OK</comment>
        <translation>AO</translation>
    </message>
    <message>
        <source>PR</source>
        <comment>Alt-key letters of Pause and Resume</comment>
        <translation>PF</translation>
    </message>
    <message>
        <source>Time Elapsed:</source>
        <translation>Verstrichen:</translation>
    </message>
    <message>
        <source>Time Remaining:</source>
        <translation>Verbleibend:</translation>
    </message>
    <message>
        <source>Converted Size:</source>
        <translation>Konvertiert:</translation>
    </message>
    <message>
        <source>Estimated Size:</source>
        <translation>Geschätzt:</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>the conversion could not be started</source>
        <translation>die Konvertierung konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>the partial output of an interrupted run is converted again</source>
        <translation>die unvollständige Ausgabe eines unterbrochenen Laufs wird erneut konvertiert</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>already converted</source>
        <translation>bereits konvertiert</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>When done:</source>
        <translation>Danach:</translation>
    </message>
    <message>
        <source>Are you sure you want to abort the converting?</source>
        <translation>Möchten Sie die Konvertierung wirklich abbrechen?</translation>
    </message>
    <message>
        <source>Conversion completed! Do you want to view converted files?</source>
        <translation>Konvertierung abgeschlossen! Möchten Sie die konvertierten Dateien ansehen?</translation>
    </message>
    <message>
        <source>Conversion completed, but %d of %d files failed. Do you want to view converted files?</source>
        <translation>Konvertierung abgeschlossen, aber %d von %d Dateien sind fehlgeschlagen. Möchten Sie die konvertierten Dateien ansehen?</translation>
    </message>
    <message>
        <source>None of the %d files was converted.</source>
        <translation>Keine der %d Dateien wurde konvertiert.</translation>
    </message>
    <message>
        <source>The file was not converted.</source>
        <translation>Die Datei wurde nicht konvertiert.</translation>
    </message>
    <message>
        <source>Nothing can be converted: %s.</source>
        <translation>Nichts kann konvertiert werden: %s.</translation>
    </message>
    <message>
        <source>no progress for %d s</source>
        <translation>seit %d s kein Fortschritt</translation>
    </message>
    <message>
        <source>The conversion engine has reported nothing for a while and its output has not grown: it may be stopped or stuck. Cancel stops it.</source>
        <translation>Das Konvertierungsprogramm meldet seit einer Weile nichts, und seine Ausgabe wächst nicht: Es ist vielleicht angehalten oder hängt. „Abbrechen“ beendet es.</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
</context>
<context>
    <name>CLoadingDialog</name>
    <message>
        <source>Loading Media Files....</source>
        <translation>Mediendateien werden geladen …</translation>
    </message>
    <message>
        <source>%1 of %2 files read</source>
        <translation>%1 von %2 Dateien gelesen</translation>
    </message>
    <message>
        <source>%1 of %2 files read, looking for more</source>
        <translation>%1 von %2 Dateien gelesen, weitere werden gesucht</translation>
    </message>
</context>
<context>
    <name>Core</name>
    <message>
        <source>Give the size in MB as a number, such as 25 or 8.5.</source>
        <translation>Geben Sie die Größe in MB als Zahl an, etwa 25 oder 8.5.</translation>
    </message>
    <message>
        <source>Failed to load engine, error code -1009. Installation may be corrupted, please try to re-install the program</source>
        <translation>Das Konvertierungsprogramm konnte nicht geladen werden, Fehlercode -1009. Die Installation ist möglicherweise beschädigt; bitte installieren Sie das Programm neu</translation>
    </message>
    <message>
        <source>Converter</source>
        <translation>Konverter</translation>
    </message>
    <message>
        <source>Quitting Clipforge</source>
        <translation>Clipforge wird beendet</translation>
    </message>
    <message>
        <source>Suspending the computer</source>
        <translation>Der Computer geht in Bereitschaft</translation>
    </message>
    <message>
        <source>Powering off the computer</source>
        <translation>Der Computer wird ausgeschaltet</translation>
    </message>
    <message>
        <source>Do nothing</source>
        <translation>Nichts tun</translation>
    </message>
    <message>
        <source>Quit Clipforge</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Suspend</source>
        <translation>Bereitschaft</translation>
    </message>
    <message>
        <source>Power off</source>
        <translation>Ausschalten</translation>
    </message>
    <message>
        <source>Another batch is converting, so the computer stays on.</source>
        <translation>Eine andere Stapelverarbeitung läuft noch, daher bleibt der Computer an.</translation>
    </message>
    <message>
        <source>The computer cannot be suspended or powered off from here.</source>
        <translation>Der Computer kann von hier aus nicht in Bereitschaft versetzt oder ausgeschaltet werden.</translation>
    </message>
    <message>
        <source>%1 in %2 s.</source>
        <translation>%1 in %2 s.</translation>
    </message>
    <message>
        <source>Fit in ...</source>
        <translation>Einpassen in ...</translation>
    </message>
    <message>
        <source>The size must be between %1 MB and %2 MB.</source>
        <translation>Die Größe muss zwischen %1 MB und %2 MB liegen.</translation>
    </message>
    <message>
        <source>Modern Video and Audio</source>
        <translation>Modernes Video und Audio</translation>
    </message>
    <message>
        <source>My Presets</source>
        <translation>Meine Vorlagen</translation>
    </message>
    <message>
        <source>Mobile Device</source>
        <translation>Mobilgerät</translation>
    </message>
    <message>
        <source>HD Video</source>
        <translation>HD-Video</translation>
    </message>
    <message>
        <source>Web</source>
        <translation>Web</translation>
    </message>
    <message>
        <source>Portable Media Player</source>
        <translation>Tragbarer Mediaplayer</translation>
    </message>
    <message>
        <source>Flash Video</source>
        <translation>Flash-Video</translation>
    </message>
    <message>
        <source>Common Video</source>
        <translation>Gängige Videoformate</translation>
    </message>
    <message>
        <source>Common Audio</source>
        <translation>Gängige Audioformate</translation>
    </message>
    <message>
        <source>Keep Both</source>
        <translation>Beide behalten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>a built-in preset cannot be replaced</source>
        <translation>eine mitgelieferte Vorlage kann nicht ersetzt werden</translation>
    </message>
    <message>
        <source>A preset that comes with the program is named &quot;%1&quot;. Keep both, the new one as &quot;%2&quot;?</source>
        <translation>Eine mitgelieferte Vorlage heißt bereits „%1“. Beide behalten, die neue als „%2“?</translation>
    </message>
    <message>
        <source>A preset named &quot;%1&quot; exists already. Replace it, or keep both, the new one as &quot;%2&quot;?</source>
        <translation>Eine Vorlage namens „%1“ gibt es bereits. Ersetzen oder beide behalten, die neue als „%2“?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>The preset was not duplicated: </source>
        <translation>Die Vorlage wurde nicht dupliziert: </translation>
    </message>
    <message>
        <source>New name for the preset &quot;%1&quot;:</source>
        <translation>Neuer Name für die Vorlage „%1“:</translation>
    </message>
    <message>
        <source>Rename Preset</source>
        <translation>Vorlage umbenennen</translation>
    </message>
    <message>
        <source>The name cannot be used: %1.</source>
        <translation>Der Name kann nicht verwendet werden: %1.</translation>
    </message>
    <message>
        <source>The preset was not renamed: </source>
        <translation>Die Vorlage wurde nicht umbenannt: </translation>
    </message>
    <message>
        <source>Export Preset</source>
        <translation>Vorlage exportieren</translation>
    </message>
    <message>
        <source>The preset was not exported to %1: %2</source>
        <translation>Die Vorlage wurde nicht nach %1 exportiert: %2</translation>
    </message>
    <message>
        <source>Delete the preset &quot;%1&quot;? Its file is removed.</source>
        <translation>Die Vorlage „%1“ löschen? Ihre Datei wird entfernt.</translation>
    </message>
    <message>
        <source>The preset was not deleted: </source>
        <translation>Die Vorlage wurde nicht gelöscht: </translation>
    </message>
    <message>
        <source>This preset file was not imported:
</source>
        <translation>Diese Vorlagendatei wurde nicht importiert:
</translation>
    </message>
    <message>
        <source>These preset files were not imported:
</source>
        <translation>Diese Vorlagendateien wurden nicht importiert:
</translation>
    </message>
    <message>
        <source>The preset was not saved: </source>
        <translation>Die Vorlage wurde nicht gespeichert: </translation>
    </message>
    <message>
        <source>Preset Files</source>
        <translation>Vorlagendateien</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>1 Preset File Not Loaded...</source>
        <translation>1 Vorlagendatei nicht geladen...</translation>
    </message>
    <message>
        <source>%1 Preset Files Not Loaded...</source>
        <translation>%1 Vorlagendateien nicht geladen...</translation>
    </message>
    <message>
        <source>These preset files were not loaded:</source>
        <translation>Diese Vorlagendateien wurden nicht geladen:</translation>
    </message>
    <message>
        <source>... and %1 more</source>
        <translation>... und %1 weitere</translation>
    </message>
    <message>
        <source>the presets folder %1 cannot be made</source>
        <translation>der Vorlagenordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>no free file name in %1</source>
        <translation>kein freier Dateiname in %1</translation>
    </message>
    <message>
        <source>it names no source</source>
        <translation>sie nennt keine Quelle</translation>
    </message>
    <message>
        <source>its preset cannot be read: </source>
        <translation>ihre Vorlage ist nicht lesbar: </translation>
    </message>
    <message>
        <source>its state is not known</source>
        <translation>ihr Zustand ist unbekannt</translation>
    </message>
    <message>
        <source>%1 is larger than a saved batch can be</source>
        <translation>%1 ist größer, als ein gespeicherter Stapel sein kann</translation>
    </message>
    <message>
        <source>%1 is not a file</source>
        <translation>%1 ist keine Datei</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 ist nicht lesbar: %2</translation>
    </message>
    <message>
        <source>%1 is cut short or damaged (%2 at byte %3)</source>
        <translation>%1 ist abgeschnitten oder beschädigt (%2 bei Byte %3)</translation>
    </message>
    <message>
        <source>%1 holds no saved batch (its text is not a JSON object)</source>
        <translation>%1 enthält keinen gespeicherten Stapel (der Text ist kein JSON-Objekt)</translation>
    </message>
    <message>
        <source>%1 is not a saved batch of Clipforge</source>
        <translation>%1 ist kein gespeicherter Stapel von Clipforge</translation>
    </message>
    <message>
        <source>%1 is incomplete: it lists %2 of its %3 files</source>
        <translation>%1 ist unvollständig: es führt %2 seiner %3 Dateien auf</translation>
    </message>
    <message>
        <source>%1: not one of its files can be read: %2</source>
        <translation>%1: keine einzige seiner Dateien ist lesbar: %2</translation>
    </message>
    <message>
        <source>is a saved batch of version %1, which this Clipforge (version %2) cannot take</source>
        <translation>ist ein gespeicherter Stapel der Version %1, den dieses Clipforge (Version %2) nicht übernehmen kann</translation>
    </message>
    <message>
        <source>is a saved batch of an unknown version, which this Clipforge (version %1) cannot take</source>
        <translation>ist ein gespeicherter Stapel unbekannter Version, den dieses Clipforge (Version %1) nicht übernehmen kann</translation>
    </message>
    <message>
        <source>is a saved batch of version %1 that cannot be read as version %2: %3</source>
        <translation>ist ein gespeicherter Stapel der Version %1, der sich nicht als Version %2 lesen lässt: %3</translation>
    </message>
    <message>
        <source>file %1: %2</source>
        <translation>Datei %1: %2</translation>
    </message>
    <message>
        <source>file %1 (%2): %3</source>
        <translation>Datei %1 (%2): %3</translation>
    </message>
    <message>
        <source>cannot make the folder of %1</source>
        <translation>der Ordner von %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>the saved batch is not held by another machine</source>
        <translation>der gespeicherte Stapel wird von keinem anderen Rechner gehalten</translation>
    </message>
    <message>
        <source>another Clipforge runs on this machine and may be the one that holds it; close it first</source>
        <translation>auf diesem Rechner läuft ein anderes Clipforge, das ihn halten könnte; schließen Sie es zuerst</translation>
    </message>
    <message>
        <source>the lock %1.lock cannot be taken over</source>
        <translation>die Sperre %1.lock kann nicht übernommen werden</translation>
    </message>
    <message>
        <source>it is held by %1, so it is not offered here and new batches run unsaved</source>
        <translation>er wird von %1 gehalten, daher wird er hier nicht angeboten und neue Stapel laufen ungesichert</translation>
    </message>
    <message>
        <source>the saved batch is held by %1</source>
        <translation>der gespeicherte Stapel wird von %1 gehalten</translation>
    </message>
    <message>
        <source>%1: %2 stands where the folder should be; move it away or remove it, then try again</source>
        <translation>%1: an der Stelle des Ordners steht %2; verschieben oder entfernen Sie es und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>a regular file</source>
        <translation>eine normale Datei</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <source>a named pipe</source>
        <translation>eine benannte Pipe</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>ein zeichenorientiertes Gerät</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>ein blockorientiertes Gerät</translation>
    </message>
    <message>
        <source>a symbolic link that leads nowhere</source>
        <translation>ein symbolischer Link, der ins Leere führt</translation>
    </message>
    <message>
        <source>an unknown kind of file</source>
        <translation>eine Datei unbekannter Art</translation>
    </message>
    <message>
        <source>%1 is %2, not a regular file</source>
        <translation>%1 ist %2, keine normale Datei</translation>
    </message>
    <message>
        <source>Failed to create data folder</source>
        <translation>Datenordner konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>Failed to load engine, error code -1003. Installation may be corrupted, please try to re-install Clipforge</source>
        <translation>Konverter konnte nicht geladen werden, Fehlercode -1003. Die Installation ist möglicherweise beschädigt; bitte installieren Sie Clipforge neu</translation>
    </message>
    <message>
        <source>the data folder cannot be written to: %1: %2</source>
        <translation>in den Datenordner kann nicht geschrieben werden: %1: %2</translation>
    </message>
    <message>
        <source>Browse output folder</source>
        <translation>Ausgabeordner wählen</translation>
    </message>
    <message>
        <source>Browse snapshot folder</source>
        <translation>Ordner für Schnappschüsse wählen</translation>
    </message>
    <message>
        <source>The name of this folder holds a line break, so it cannot be remembered. Please select another folder.</source>
        <translation>Der Name dieses Ordners enthält einen Zeilenumbruch und kann daher nicht gespeichert werden. Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>The settings file was not read, so the default folders are used and folders chosen now are not remembered:
</source>
        <translation>Die Einstellungsdatei wurde nicht gelesen; daher werden die Standardordner verwendet und jetzt gewählte Ordner nicht gespeichert:
</translation>
    </message>
    <message>
        <source>The folder is used until Clipforge ends, but it cannot be remembered:
</source>
        <translation>Der Ordner wird bis zum Beenden von Clipforge verwendet, kann aber nicht gespeichert werden:
</translation>
    </message>
    <message>
        <source>No file manager could be started to show the folder %1.
Install one (any that opens folders from the desktop will do), or open the folder yourself.</source>
        <translation>Es konnte kein Dateimanager gestartet werden, um den Ordner %1 anzuzeigen.
Installieren Sie einen (jeder, der Ordner vom Desktop aus öffnet, genügt) oder öffnen Sie den Ordner selbst.</translation>
    </message>
    <message>
        <source>an empty label</source>
        <translation>eine leere Marke</translation>
    </message>
    <message>
        <source>a label is not closed with ]</source>
        <translation>eine Marke ist nicht mit ] geschlossen</translation>
    </message>
    <message>
        <source>the filter %1 takes no options</source>
        <translation>der Filter %1 akzeptiert keine Optionen</translation>
    </message>
    <message>
        <source>a quote is not closed in the options of %1</source>
        <translation>ein Anführungszeichen in den Optionen von %1 ist nicht geschlossen</translation>
    </message>
    <message>
        <source>the filter %1 has an option without a name near &quot;%2&quot;</source>
        <translation>der Filter %1 hat eine Option ohne Namen bei „%2“</translation>
    </message>
    <message>
        <source>a filter graph holds no NUL</source>
        <translation>ein Filtergraph enthält kein NUL-Zeichen</translation>
    </message>
    <message>
        <source>a quote is not closed</source>
        <translation>ein Anführungszeichen ist nicht geschlossen</translation>
    </message>
    <message>
        <source>cannot read the filter graph</source>
        <translation>der Filtergraph kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>a filter without a name</source>
        <translation>ein Filter ohne Namen</translation>
    </message>
    <message>
        <source>no such filter: %1</source>
        <translation>kein solcher Filter: %1</translation>
    </message>
    <message>
        <source>cannot read the filter graph at &quot;%1&quot;</source>
        <translation>der Filtergraph kann bei „%1“ nicht gelesen werden</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must be a number from 0 to %2</source>
        <translation>„%1“ muss eine Zahl von 0 bis %2 sein</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must be a short word</source>
        <translation>„%1“ muss ein kurzes Wort sein</translation>
    </message>
    <message>
        <source>the frame&apos;s width and height must be whole numbers</source>
        <translation>Breite und Höhe des Bildes müssen ganze Zahlen sein</translation>
    </message>
    <message>
        <source>&quot;frame&quot; must be an object whose &quot;rule&quot; is none, scaled, fixed, disc or at-most-1080</source>
        <translation>„frame“ muss ein Objekt sein, dessen „rule“ none, scaled, fixed, disc oder at-most-1080 ist</translation>
    </message>
    <message>
        <source>&quot;estimate&quot; must be an object</source>
        <translation>„estimate“ muss ein Objekt sein</translation>
    </message>
    <message>
        <source>the estimate&apos;s &quot;rule&quot; must be bitrates, quality, lossless or fit-size</source>
        <translation>„rule“ der Schätzung muss bitrates, quality, lossless oder fit-size sein</translation>
    </message>
    <message>
        <source>the sound&apos;s encoder</source>
        <translation>der Audio-Encoder</translation>
    </message>
    <message>
        <source>the container</source>
        <translation>das Containerformat</translation>
    </message>
    <message>
        <source>the target</source>
        <translation>das Ziel</translation>
    </message>
    <message>
        <source>the sound&apos;s bitrate</source>
        <translation>die Audio-Bitrate</translation>
    </message>
    <message>
        <source>the sound&apos;s quality</source>
        <translation>die Audioqualität</translation>
    </message>
    <message>
        <source>the sample rate</source>
        <translation>die Abtastrate</translation>
    </message>
    <message>
        <source>the channels</source>
        <translation>die Kanalzahl</translation>
    </message>
    <message>
        <source>the video&apos;s rate</source>
        <translation>die Ratensteuerung des Videos</translation>
    </message>
    <message>
        <source>the video&apos;s encoder</source>
        <translation>der Video-Encoder</translation>
    </message>
    <message>
        <source>the frame rate</source>
        <translation>die Bildrate</translation>
    </message>
    <message>
        <source>the zero bitrate of a quality</source>
        <translation>die Bitrate 0 einer Qualitätsvorgabe</translation>
    </message>
    <message>
        <source>the frame</source>
        <translation>die Bildgröße</translation>
    </message>
    <message>
        <source>%1 is given twice (%2)</source>
        <translation>%1 ist zweimal angegeben (%2)</translation>
    </message>
    <message>
        <source>-acodec aac without -strict experimental</source>
        <translation>-acodec aac ohne -strict experimental</translation>
    </message>
    <message>
        <source>the estimate&apos;s &quot;%1&quot; (%2) disagrees with the options (%3)</source>
        <translation>„%1“ der Schätzung (%2) widerspricht den Optionen (%3)</translation>
    </message>
    <message>
        <source>none given</source>
        <translation>keine Angabe</translation>
    </message>
    <message>
        <source>not a preset file (&quot;format&quot; is not &quot;%1&quot;)</source>
        <translation>keine Vorlagendatei („format“ ist nicht „%1“)</translation>
    </message>
    <message>
        <source>&quot;version&quot; must be a whole number</source>
        <translation>„version“ muss eine ganze Zahl sein</translation>
    </message>
    <message>
        <source>made by a newer version of the program (preset file version %1); left as it is</source>
        <translation>von einer neueren Programmversion erstellt (Vorlagendatei-Version %1); unverändert gelassen</translation>
    </message>
    <message>
        <source>&quot;name&quot; must be text</source>
        <translation>„name“ muss Text sein</translation>
    </message>
    <message>
        <source>&quot;extension&quot; must be a dot and 1 to 8 letters or digits</source>
        <translation>„extension“ muss ein Punkt mit 1 bis 8 Buchstaben oder Ziffern sein</translation>
    </message>
    <message>
        <source>&quot;options&quot; must be a list of arguments</source>
        <translation>„options“ muss eine Liste von Argumenten sein</translation>
    </message>
    <message>
        <source>more than %1 options</source>
        <translation>mehr als %1 Optionen</translation>
    </message>
    <message>
        <source>every element of &quot;options&quot; must be text</source>
        <translation>jedes Element von „options“ muss Text sein</translation>
    </message>
    <message>
        <source>&quot;videoNeedsPicture&quot; must be true or false</source>
        <translation>„videoNeedsPicture“ muss true oder false sein</translation>
    </message>
    <message>
        <source>a preset with the frame rule &quot;%1&quot; must start with -s %2 -aspect 4:3</source>
        <translation>eine Vorlage mit der Bildregel „%1“ muss mit -s %2 -aspect 4:3 beginnen</translation>
    </message>
    <message>
        <source>a preset with the frame rule &quot;at-most-1080&quot; must have -vf %1</source>
        <translation>eine Vorlage mit der Bildregel „at-most-1080“ muss -vf %1 enthalten</translation>
    </message>
    <message>
        <source>a preset with the frame rule &quot;disc&quot; must end with -aspect 4:3</source>
        <translation>eine Vorlage mit der Bildregel „disc“ muss mit -aspect 4:3 enden</translation>
    </message>
    <message>
        <source>the estimate&apos;s &quot;rule&quot; (%1) disagrees with the options</source>
        <translation>„rule“ der Schätzung (%1) widerspricht den Optionen</translation>
    </message>
    <message>
        <source>the name must not be empty nor begin or end with a blank</source>
        <translation>der Name darf weder leer sein noch mit einem Leerzeichen beginnen oder enden</translation>
    </message>
    <message>
        <source>the name is longer than %1 bytes</source>
        <translation>der Name ist länger als %1 Byte</translation>
    </message>
    <message>
        <source>the name is not UTF-8 text</source>
        <translation>der Name ist kein UTF-8-Text</translation>
    </message>
    <message>
        <source>the name holds a control character</source>
        <translation>der Name enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>larger than a preset file can be</source>
        <translation>größer, als eine Vorlagendatei sein kann</translation>
    </message>
    <message>
        <source>not JSON: %1 at byte %2</source>
        <translation>kein JSON: %1 bei Byte %2</translation>
    </message>
    <message>
        <source>not a preset file (no JSON object)</source>
        <translation>keine Vorlagendatei (kein JSON-Objekt)</translation>
    </message>
    <message>
        <source>cannot be read (%1)</source>
        <translation>kann nicht gelesen werden (%1)</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>a file of that name exists; it was left as it is</source>
        <translation>eine Datei dieses Namens existiert; sie wurde unverändert gelassen</translation>
    </message>
    <message>
        <source>could not be written whole</source>
        <translation>konnte nicht vollständig geschrieben werden</translation>
    </message>
    <message>
        <source>%1 %2: an encoder parameter string holds only letters, digits and = : . _ , + - ( )</source>
        <translation>%1 %2: eine Encoder-Parameterzeichenkette enthält nur Buchstaben, Ziffern und = : . _ , + - ( )</translation>
    </message>
    <message>
        <source>%1 %2: not a list of key=value</source>
        <translation>%1 %2: keine Liste von Schlüssel=Wert</translation>
    </message>
    <message>
        <source>%1 %2: not an encoder parameter a preset may set</source>
        <translation>%1 %2: kein Encoder-Parameter, den eine Vorlage setzen darf</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1: the filter %2 is not allowed in a preset</source>
        <translation>%1: der Filter %2 ist in einer Vorlage nicht erlaubt</translation>
    </message>
    <message>
        <source>%1: %2 with %3 is not allowed in a preset (it reads a file)</source>
        <translation>%1: %2 mit %3 ist in einer Vorlage nicht erlaubt (damit wird eine Datei gelesen)</translation>
    </message>
    <message>
        <source>%1: %2 with %3 is not allowed in a preset</source>
        <translation>%1: %2 mit %3 ist in einer Vorlage nicht erlaubt</translation>
    </message>
    <message>
        <source>%1 %2: not a value this option takes</source>
        <translation>%1 %2: kein Wert, den diese Option annimmt</translation>
    </message>
    <message>
        <source>%1 %2: not a list of flags</source>
        <translation>%1 %2: keine Liste von Flags</translation>
    </message>
    <message>
        <source>%1 %2: a device or generated input, not a file format; not allowed in a preset</source>
        <translation>%1 %2: ein Gerät oder eine erzeugte Eingabe, kein Dateiformat; in einer Vorlage nicht erlaubt</translation>
    </message>
    <message>
        <source>%1 %2: not a file format a preset may write</source>
        <translation>%1 %2: kein Dateiformat, das eine Vorlage schreiben darf</translation>
    </message>
    <message>
        <source>%1 %2: not a disc or DV target</source>
        <translation>%1 %2: kein Disc- oder DV-Ziel</translation>
    </message>
    <message>
        <source>%1 %2: not a whole number</source>
        <translation>%1 %2: keine ganze Zahl</translation>
    </message>
    <message>
        <source>the extension %1 names no file format ffmpeg writes; give one or -f</source>
        <translation>die Endung %1 benennt kein Dateiformat, das ffmpeg schreibt; bitte eines mit -f angeben</translation>
    </message>
    <message>
        <source>the extension %1 makes ffmpeg write %2, which writes more than one file</source>
        <translation>mit der Endung %1 schreibt ffmpeg das Format %2, das mehr als eine Datei schreibt</translation>
    </message>
    <message>
        <source>an argument is longer than %1 bytes</source>
        <translation>ein Argument ist länger als %1 Byte</translation>
    </message>
    <message>
        <source>the argument after %1 holds a control character</source>
        <translation>das Argument nach %1 enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>the first argument holds a control character</source>
        <translation>das erste Argument enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an option; a preset names no input or output</source>
        <translation>„%1“ ist keine Option; eine Vorlage nennt keine Ein- oder Ausgabe</translation>
    </message>
    <message>
        <source>the option %1 is not allowed in a preset</source>
        <translation>die Option %1 ist in einer Vorlage nicht erlaubt</translation>
    </message>
    <message>
        <source>the option %1 has no value</source>
        <translation>die Option %1 hat keinen Wert</translation>
    </message>
    <message>
        <source>the value of %1 is longer than %2 bytes</source>
        <translation>der Wert von %1 ist länger als %2 Byte</translation>
    </message>
    <message>
        <source>the value of %1 holds a control character</source>
        <translation>der Wert von %1 enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>the value of %1 looks like an option: %2</source>
        <translation>der Wert von %1 sieht wie eine Option aus: %2</translation>
    </message>
    <message>
        <source>%1 video track</source>
        <translation>%1 Videospur</translation>
    </message>
    <message>
        <source>%1 video tracks</source>
        <translation>%1 Videospuren</translation>
    </message>
    <message>
        <source>%1 sound track</source>
        <translation>%1 Tonspur</translation>
    </message>
    <message>
        <source>%1 sound tracks</source>
        <translation>%1 Tonspuren</translation>
    </message>
    <message>
        <source>%1-channel sound</source>
        <translation>%1-Kanal-Ton</translation>
    </message>
    <message>
        <source>%1 subtitle</source>
        <translation>%1 Untertitel</translation>
    </message>
    <message>
        <source>%1 subtitles</source>
        <translation>%1 Untertitel</translation>
    </message>
    <message>
        <source>rotated %1°</source>
        <translation>um %1° gedreht</translation>
    </message>
    <message>
        <source>non-square pixels (%1)</source>
        <translation>nicht quadratische Pixel (%1)</translation>
    </message>
    <message>
        <source>%1-bit</source>
        <translation>%1 Bit</translation>
    </message>
    <message>
        <source>interlaced</source>
        <translation>Zeilensprung</translation>
    </message>
    <message>
        <source>%1 chapter</source>
        <translation>%1 Kapitel</translation>
    </message>
    <message>
        <source>%1 chapters</source>
        <translation>%1 Kapitel</translation>
    </message>
    <message>
        <source>%1 attachment</source>
        <translation>%1 Anhang</translation>
    </message>
    <message>
        <source>%1 attachments</source>
        <translation>%1 Anhänge</translation>
    </message>
    <message>
        <source>cover art</source>
        <translation>Titelbild</translation>
    </message>
    <message>
        <source>Every Sound Track</source>
        <translation>Alle Tonspuren</translation>
    </message>
    <message>
        <source>The Default Sound Track</source>
        <translation>Die Standard-Tonspur</translation>
    </message>
    <message>
        <source>Sound in %1</source>
        <translation>Tonspuren in %1</translation>
    </message>
    <message>
        <source>Keep the Subtitles</source>
        <translation>Untertitel behalten</translation>
    </message>
    <message>
        <source>Draw the Subtitles into the Picture</source>
        <translation>Untertitel ins Bild einbrennen</translation>
    </message>
    <message>
        <source>No Subtitles</source>
        <translation>Keine Untertitel</translation>
    </message>
    <message>
        <source>Tracks</source>
        <translation>Spuren</translation>
    </message>
    <message>
        <source>Select one file in the list first.</source>
        <translation>Wählen Sie zuerst eine einzelne Datei in der Liste aus.</translation>
    </message>
    <message>
        <source>This file cannot be converted, so it has no part to choose.</source>
        <translation>Diese Datei kann nicht konvertiert werden, daher lässt sich kein Abschnitt wählen.</translation>
    </message>
    <message>
        <source>Play the selected file in the preview and pause it where the part should start or end, then choose again.</source>
        <translation>Spielen Sie die ausgewählte Datei in der Vorschau ab, halten Sie sie dort an, wo der Abschnitt beginnen oder enden soll, und wählen Sie dann erneut.</translation>
    </message>
    <message>
        <source>This part cannot be converted: </source>
        <translation>Dieser Abschnitt kann nicht konvertiert werden: </translation>
    </message>
    <message>
        <source>Set, but </source>
        <translation>Gesetzt, aber </translation>
    </message>
    <message>
        <source>1 sound track left out: %1 holds one</source>
        <translation>1 Tonspur ausgelassen: %1 fasst nur eine</translation>
    </message>
    <message>
        <source>%1 sound tracks left out: %2 holds one</source>
        <translation>%1 Tonspuren ausgelassen: %2 fasst nur eine</translation>
    </message>
    <message>
        <source>1 subtitle track left out: %1 cannot hold it</source>
        <translation>1 Untertitelspur ausgelassen: %1 kann sie nicht aufnehmen</translation>
    </message>
    <message>
        <source>%1 subtitle tracks left out: %2 cannot hold them</source>
        <translation>%1 Untertitelspuren ausgelassen: %2 kann sie nicht aufnehmen</translation>
    </message>
    <message>
        <source>1 bitmap subtitle track left out: %1 cannot hold it</source>
        <translation>1 Bitmap-Untertitelspur ausgelassen: %1 kann sie nicht aufnehmen</translation>
    </message>
    <message>
        <source>%1 bitmap subtitle tracks left out: %2 cannot hold them</source>
        <translation>%1 Bitmap-Untertitelspuren ausgelassen: %2 kann sie nicht aufnehmen</translation>
    </message>
    <message>
        <source>bitmap subtitles are not drawn into the picture</source>
        <translation>Bitmap-Untertitel werden nicht ins Bild eingebrannt</translation>
    </message>
    <message>
        <source>1 attachment left out: %1 cannot hold it</source>
        <translation>1 Anhang ausgelassen: %1 kann ihn nicht aufnehmen</translation>
    </message>
    <message>
        <source>%1 attachments left out: %2 cannot hold them</source>
        <translation>%1 Anhänge ausgelassen: %2 kann sie nicht aufnehmen</translation>
    </message>
    <message>
        <source>its range cannot be used: </source>
        <translation>ihr Bereich ist nicht verwendbar: </translation>
    </message>
    <message>
        <source>its choice of tracks cannot be read</source>
        <translation>ihre Spurauswahl ist nicht lesbar</translation>
    </message>
    <message>
        <source>the start (%1) is before the file&apos;s beginning</source>
        <translation>der Anfang (%1) liegt vor dem Beginn der Datei</translation>
    </message>
    <message>
        <source>the end (%1) is not after the start (%2)</source>
        <translation>das Ende (%1) liegt nicht nach dem Anfang (%2)</translation>
    </message>
    <message>
        <source>the start (%1) is at or past the file&apos;s end (%2)</source>
        <translation>der Anfang (%1) liegt am Ende der Datei (%2) oder dahinter</translation>
    </message>
    <message>
        <source>the end (%1) is past the file&apos;s end: it ends at %2</source>
        <translation>das Ende (%1) liegt hinter dem Ende der Datei: sie endet bei %2</translation>
    </message>
    <message>
        <source>end</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>the output folder cannot be made: %1</source>
        <translation>der Ausgabeordner kann nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>a &quot;}&quot; without its &quot;{&quot;</source>
        <translation>ein „}“ ohne sein „{“</translation>
    </message>
    <message>
        <source>a &quot;{&quot; without its &quot;}&quot;</source>
        <translation>ein „{“ ohne sein „}“</translation>
    </message>
    <message>
        <source>unknown token {%1} (only the counter takes a width, as in {counter:3})</source>
        <translation>unbekannter Platzhalter {%1} (nur der Zähler nimmt eine Breite an, wie in {counter:3})</translation>
    </message>
    <message>
        <source>unknown token {%1} (the tokens are {name} {preset} {size} {date} {counter} {folder})</source>
        <translation>unbekannter Platzhalter {%1} (die Platzhalter sind {name} {preset} {size} {date} {counter} {folder})</translation>
    </message>
    <message>
        <source>it is longer than %1 characters</source>
        <translation>es ist länger als %1 Zeichen</translation>
    </message>
    <message>
        <source>it holds a control character, which cannot be in a file name</source>
        <translation>es enthält ein Steuerzeichen, das in keinem Dateinamen stehen kann</translation>
    </message>
    <message>
        <source>it is an absolute path, which leaves the output folder</source>
        <translation>es ist ein absoluter Pfad und führt aus dem Zielordner heraus</translation>
    </message>
    <message>
        <source>a &quot;..&quot; part leaves the output folder</source>
        <translation>ein Teil „..“ führt aus dem Zielordner heraus</translation>
    </message>
    <message>
        <source>it gives an empty file name (the name after the last &quot;/&quot; holds nothing but {folder})</source>
        <translation>es ergibt einen leeren Dateinamen (der Name nach dem letzten „/“ enthält nur {folder})</translation>
    </message>
    <message>
        <source>%1: not a folder</source>
        <translation>%1: kein Ordner</translation>
    </message>
</context>
<context>
    <name>FitSizeDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Fit in ...</source>
        <translation>Einpassen …</translation>
    </message>
    <message>
        <source>Each file must fit in (MB of 1,000,000 bytes):</source>
        <translation>Jede Datei muss hineinpassen in (MB zu 1.000.000 Byte):</translation>
    </message>
    <message>
        <source>MB, H.264 and AAC in MP4</source>
        <translation>MB, H.264 und AAC in MP4</translation>
    </message>
</context>
<context>
    <name>FolderAdding</name>
    <message>
        <source>Add &amp;Folder...</source>
        <translation>&amp;Ordner hinzufügen...</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Folders Give Video and Audio Files</source>
        <translation>Aus Ordnern Video- und Audiodateien</translation>
    </message>
    <message>
        <source>Folders Give Video Files Only</source>
        <translation>Aus Ordnern nur Videodateien</translation>
    </message>
    <message>
        <source>Folders Give Audio Files Only</source>
        <translation>Aus Ordnern nur Audiodateien</translation>
    </message>
    <message>
        <source>From the folders: %1 media files added, %2 other files skipped.</source>
        <translation>Aus den Ordnern: %1 Mediendateien hinzugefügt, %2 andere Dateien übersprungen.</translation>
    </message>
    <message>
        <source> %1 folders could not be read.</source>
        <translation> %1 Ordner konnten nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The choice is used until Clipforge ends, but it cannot be remembered: </source>
        <translation>Die Auswahl gilt, bis Clipforge endet, kann aber nicht gespeichert werden: </translation>
    </message>
</context>
<context>
    <name>LoudnessMenu</name>
    <message>
        <source>Loudness</source>
        <translation>Lautheit</translation>
    </message>
    <message>
        <source>As It Comes</source>
        <translation>Wie sie ist</translation>
    </message>
    <message>
        <source>Broadcast (%1 LUFS)</source>
        <translation>Rundfunk (%1 LUFS)</translation>
    </message>
    <message>
        <source>Podcast and Streaming (%1 LUFS)</source>
        <translation>Podcast und Streaming (%1 LUFS)</translation>
    </message>
    <message>
        <source>Music (%1 LUFS)</source>
        <translation>Musik (%1 LUFS)</translation>
    </message>
</context>
<context>
    <name>PresetEditor</name>
    <message>
        <source>By the extension</source>
        <translation>Nach der Endung</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Container:</source>
        <translation>Container:</translation>
    </message>
    <message>
        <source>File extension:</source>
        <translation>Dateiendung:</translation>
    </message>
    <message>
        <source>Video encoder:</source>
        <translation>Video-Encoder:</translation>
    </message>
    <message>
        <source>Frame size:</source>
        <translation>Bildgröße:</translation>
    </message>
    <message>
        <source>As the source</source>
        <translation>Wie die Quelle</translation>
    </message>
    <message>
        <source>Fixed size</source>
        <translation>Feste Größe</translation>
    </message>
    <message>
        <source>At most, height</source>
        <translation>Höchstens, Höhe</translation>
    </message>
    <message>
        <source>Rate:</source>
        <translation>Rate:</translation>
    </message>
    <message>
        <source>Bitrate, kbit/s</source>
        <translation>Bitrate, kbit/s</translation>
    </message>
    <message>
        <source>Constant quality</source>
        <translation>Konstante Qualität</translation>
    </message>
    <message>
        <source>Fit in, MB</source>
        <translation>Einpassen, MB</translation>
    </message>
    <message>
        <source>Frame rate:</source>
        <translation>Bildrate:</translation>
    </message>
    <message>
        <source>as the source</source>
        <translation>wie die Quelle</translation>
    </message>
    <message>
        <source>Sound encoder:</source>
        <translation>Audio-Encoder:</translation>
    </message>
    <message>
        <source>Sound bitrate, kbit/s:</source>
        <translation>Audio-Bitrate, kbit/s:</translation>
    </message>
    <message>
        <source>encoder&apos;s</source>
        <translation>des Encoders</translation>
    </message>
    <message>
        <source>Sample rate, Hz:</source>
        <translation>Abtastrate, Hz:</translation>
    </message>
    <message>
        <source>Channels:</source>
        <translation>Kanäle:</translation>
    </message>
    <message>
        <source>Further options:</source>
        <translation>Weitere Optionen:</translation>
    </message>
    <message>
        <source>Engine arguments for %1:</source>
        <translation>Argumente des Konverters für %1:</translation>
    </message>
    <message>
        <source>Engine arguments (add a file to see them for it):</source>
        <translation>Argumente des Konverters (fügen Sie eine Datei hinzu, um sie dafür zu sehen):</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>height</source>
        <translation>Höhe</translation>
    </message>
    <message>
        <source>pixels</source>
        <translation>Pixel</translation>
    </message>
    <message>
        <source>width</source>
        <translation>Breite</translation>
    </message>
    <message>
        <source>such as 23</source>
        <translation>etwa 23</translation>
    </message>
    <message>
        <source>such as 25</source>
        <translation>etwa 25</translation>
    </message>
    <message>
        <source>(the fields marked in yellow need a change first)</source>
        <translation>(die gelb markierten Felder müssen erst geändert werden)</translation>
    </message>
    <message>
        <source>Estimated size: </source>
        <translation>Geschätzte Größe: </translation>
    </message>
</context>
<context>
    <name>PreviewButton</name>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Standbild</translation>
    </message>
    <message>
        <source>Snapshot Folder</source>
        <translation>Standbildordner</translation>
    </message>
</context>
<context>
    <name>PreviewPane</name>
    <message>
        <source>Failed to play create graph.</source>
        <translation>Die Wiedergabe konnte nicht eingerichtet werden.</translation>
    </message>
    <message>
        <source>Failed to play the file.
Try to press &apos;Convert&apos; button to convert the file to other format.</source>
        <translation>Die Datei konnte nicht abgespielt werden.
Klicken Sie auf „Konvertieren“, um die Datei in ein anderes Format umzuwandeln.</translation>
    </message>
    <message>
        <source>Failed to set player window.</source>
        <translation>Das Wiedergabefenster konnte nicht eingerichtet werden.</translation>
    </message>
    <message>
        <source>Failed to play the file.
</source>
        <translation>Die Datei konnte nicht abgespielt werden.
</translation>
    </message>
    <message>
        <source>Snapshot saved: </source>
        <translation>Standbild gespeichert: </translation>
    </message>
    <message>
        <source>Snapshot not saved: </source>
        <translation>Standbild nicht gespeichert: </translation>
    </message>
    <message>
        <source>The file is gone: </source>
        <translation>Die Datei ist nicht mehr da: </translation>
    </message>
    <message>
        <source>is not a regular file.</source>
        <translation>ist keine gewöhnliche Datei.</translation>
    </message>
    <message>
        <source>is a folder, not a file.</source>
        <translation>ist ein Ordner, keine Datei.</translation>
    </message>
    <message>
        <source>is a named pipe, not a file.</source>
        <translation>ist eine benannte Pipe, keine Datei.</translation>
    </message>
    <message>
        <source>is a device, not a file.</source>
        <translation>ist ein Gerät, keine Datei.</translation>
    </message>
    <message>
        <source>is a socket, not a file.</source>
        <translation>ist ein Socket, keine Datei.</translation>
    </message>
    <message>
        <source>cannot be read: </source>
        <translation>kann nicht gelesen werden: </translation>
    </message>
    <message>
        <source>does not answer.</source>
        <translation>antwortet nicht.</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <comment>position of duration</comment>
        <translation>%1 von %2</translation>
    </message>
</context>
<context>
    <name>SourceListModel</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Estimate Size</source>
        <translation>Größe ca.</translation>
    </message>
    <message>
        <source>Output Name</source>
        <translation>Ausgabename</translation>
    </message>
    <message>
        <source>The name each file&apos;s output will get. When that name is taken as the file&apos;s conversion starts, &quot;(1)&quot;, &quot;(2)&quot;, ... is added.</source>
        <translation>Der Name, den die Ausgabe jeder Datei bekommt. Ist dieser Name beim Start der Konvertierung der Datei schon vergeben, wird „(1)“, „(2)“, ... angehängt.</translation>
    </message>
</context>
<context>
    <name>UserPresetMenu</name>
    <message>
        <source>Choose</source>
        <translation>Wählen</translation>
    </message>
    <message>
        <source>Edit...</source>
        <translation>Bearbeiten …</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplizieren</translation>
    </message>
    <message>
        <source>Rename...</source>
        <translation>Umbenennen …</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>Exportieren …</translation>
    </message>
    <message>
        <source>Delete...</source>
        <translation>Löschen …</translation>
    </message>
    <message>
        <source>Import Preset...</source>
        <translation>Vorlage importieren …</translation>
    </message>
    <message>
        <source>Save as New Preset...</source>
        <translation>Als neue Vorlage speichern …</translation>
    </message>
    <message>
        <source>Edit Preset...</source>
        <translation>Vorlage bearbeiten …</translation>
    </message>
    <message>
        <source>Import Preset</source>
        <translation>Vorlage importieren</translation>
    </message>
    <message>
        <source>Edit Preset</source>
        <translation>Vorlage bearbeiten</translation>
    </message>
    <message>
        <source>Save as New Preset</source>
        <translation>Als neue Vorlage speichern</translation>
    </message>
</context>
</TS>
