<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>BatchNotifier</name>
    <message>
        <source>%1 file</source>
        <translation>%1 fichier</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 fichiers</translation>
    </message>
    <message>
        <source>Conversion failed</source>
        <translation>Échec de la conversion</translation>
    </message>
    <message>
        <source>The file was not converted.</source>
        <translation>Le fichier n’a pas été converti.</translation>
    </message>
    <message>
        <source>None of the %1 was converted.</source>
        <translation>Aucun des %1 n’a été converti.</translation>
    </message>
    <message>
        <source>Conversion completed</source>
        <translation>Conversion terminée</translation>
    </message>
    <message>
        <source>%1 converted, %2 failed.</source>
        <translation>Conversion réussie : %1 ; échecs : %2.</translation>
    </message>
    <message>
        <source>%1 converted.</source>
        <translation>Conversion réussie : %1.</translation>
    </message>
    <message>
        <source>First failure: </source>
        <translation>Premier échec : </translation>
    </message>
</context>
<context>
    <name>CAppDlg</name>
    <message>
        <source>Please add at least one video file to convert.</source>
        <translation>Veuillez ajouter au moins un fichier vidéo à convertir.</translation>
    </message>
    <message>
        <source>Output folder not exist. Please select another folder.</source>
        <translation>Le dossier de sortie n’existe pas. Veuillez choisir un autre dossier.</translation>
    </message>
    <message>
        <source>No files selected! Please select a file from list below to remove.</source>
        <translation>Aucun fichier sélectionné ! Veuillez choisir dans la liste ci-dessous un fichier à retirer.</translation>
    </message>
    <message>
        <source>Are you sure you want to remove the selected files?</source>
        <translation>Voulez-vous vraiment retirer les fichiers sélectionnés ?</translation>
    </message>
    <message>
        <source>No file added. Please add a file to play.</source>
        <translation>Aucun fichier ajouté. Veuillez ajouter un fichier à lire.</translation>
    </message>
    <message>
        <source>No file selected. Please select a file from list to play.</source>
        <translation>Aucun fichier sélectionné. Veuillez choisir dans la liste un fichier à lire.</translation>
    </message>
    <message>
        <source>Internal error, failed to remove file from list</source>
        <translation>Erreur interne : impossible de retirer le fichier de la liste</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Video Files</source>
        <translation>Fichiers vidéo</translation>
    </message>
    <message>
        <source>Audio Files</source>
        <translation>Fichiers audio</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Tous les fichiers</translation>
    </message>
    <message>
        <source>A batch was interrupted: %d of its %d files are back in the list. Continue converts them under the same names.</source>
        <translation>Un lot a été interrompu : %d de ses %d fichiers sont de retour dans la liste. « Continuer » les convertit sous les mêmes noms.</translation>
    </message>
    <message>
        <source>The interrupted batch could not be read and was dropped: </source>
        <translation>Le lot interrompu n’a pas pu être lu et a été abandonné : </translation>
    </message>
    <message>
        <source> Left out, as they cannot be read: </source>
        <translation> Laissés de côté, car illisibles : </translation>
    </message>
    <message>
        <source>The interrupted batch was dropped: nothing of it is left to convert but files that cannot be read: </source>
        <translation>Le lot interrompu a été abandonné : il ne reste à convertir que des fichiers illisibles : </translation>
    </message>
    <message>
        <source>The interrupted batch is not used: </source>
        <translation>Le lot interrompu n’est pas utilisé : </translation>
    </message>
    <message>
        <source>The saved batch belongs to another machine: </source>
        <translation>Le lot enregistré appartient à une autre machine : </translation>
    </message>
    <message>
        <source>The saved batch was not taken over: </source>
        <translation>Le lot enregistré n’a pas été repris : </translation>
    </message>
    <message>
        <source>This batch is not saved while it runs, so a crash would lose it: </source>
        <translation>Ce lot n’est pas enregistré pendant son exécution ; un plantage le perdrait : </translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Remove Files</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Output Format:</source>
        <translation>Format :</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Output Path:</source>
        <translation>Dossier :</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Parcourir</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Convertir</translation>
    </message>
    <message>
        <source>A</source>
        <comment>Alt-key letter of Add Files</comment>
        <translation>A</translation>
    </message>
    <message>
        <source>R</source>
        <comment>Alt-key letter of Remove Files</comment>
        <translation>R</translation>
    </message>
    <message>
        <source>B</source>
        <comment>Alt-key letter of Browse</comment>
        <translation>U</translation>
    </message>
    <message>
        <source>V</source>
        <comment>Alt-key letter of Convert</comment>
        <translation>V</translation>
    </message>
    <message>
        <source>F</source>
        <comment>Alt-key letter of the format button</comment>
        <translation>F</translation>
    </message>
    <message>
        <source>Instructions</source>
        <translation>Instructions</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>&amp;Take Over</source>
        <translation>Prendre la &amp;main</translation>
    </message>
    <message>
        <source>&amp;Continue</source>
        <translation>&amp;Continuer</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Écarter</translation>
    </message>
    <message>
        <source>Take Snapshot</source>
        <translation>Prendre un instantané</translation>
    </message>
    <message>
        <source>Open Snapshot Folder</source>
        <translation>Ouvrir le dossier des instantanés</translation>
    </message>
    <message>
        <source>Change Snapshot Folder</source>
        <translation>Changer le dossier des instantanés</translation>
    </message>
    <message>
        <source>Names...</source>
        <translation>Nommer...</translation>
    </message>
    <message>
        <source>Beside the so&amp;urce</source>
        <translation>&amp;Dans le dossier source</translation>
    </message>
    <message>
        <source>Each output goes into its source&apos;s folder instead of the output path.</source>
        <translation>Chaque fichier de sortie va dans le dossier de sa source au lieu du dossier de sortie.</translation>
    </message>
    <message>
        <source>M</source>
        <comment>Alt-key letter of Names...</comment>
        <translation>E</translation>
    </message>
    <message>
        <source>Set Start</source>
        <translation>Définir le début</translation>
    </message>
    <message>
        <source>Set End</source>
        <translation>Définir la fin</translation>
    </message>
    <message>
        <source>Clear Trim</source>
        <translation>Supprimer le découpage</translation>
    </message>
    <message>
        <source>How the outputs are named, without the extension: text and
{name} {preset} {size} {date} {counter} (or {counter:3}) {folder},
a &quot;/&quot; for a folder. Empty: {folder}/{name}.</source>
        <translation>Comment nommer les fichiers de sortie, sans l’extension : du texte et
{name} {preset} {size} {date} {counter} (ou {counter:3}) {folder},
un « / » pour un dossier. Vide : {folder}/{name}.</translation>
    </message>
    <message>
        <source>Output Names</source>
        <translation>Noms de sortie</translation>
    </message>
    <message>
        <source>This naming template cannot be used: %1.</source>
        <translation>Ce modèle de nom ne peut pas être utilisé : %1.</translation>
    </message>
</context>
<context>
    <name>CConvertingProgressDialog</name>
    <message>
        <source>Not started</source>
        <translation>Non démarré</translation>
    </message>
    <message>
        <source>Converting</source>
        <translation>Conversion</translation>
    </message>
    <message>
        <source>Compeleted</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>error</source>
        <translation>erreur</translation>
    </message>
    <message>
        <source>converted before the batch was interrupted</source>
        <translation>converti avant l’interruption du lot</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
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
        <translation>PR</translation>
    </message>
    <message>
        <source>Time Elapsed:</source>
        <translation>Écoulé :</translation>
    </message>
    <message>
        <source>Time Remaining:</source>
        <translation>Restant :</translation>
    </message>
    <message>
        <source>Converted Size:</source>
        <translation>Converti :</translation>
    </message>
    <message>
        <source>Estimated Size:</source>
        <translation>Estimé :</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>N°</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Nom du fichier</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>the conversion could not be started</source>
        <translation>la conversion n’a pas pu démarrer</translation>
    </message>
    <message>
        <source>the partial output of an interrupted run is converted again</source>
        <translation>la sortie partielle d’une exécution interrompue est reconvertie</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reprendre</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>En pause</translation>
    </message>
    <message>
        <source>already converted</source>
        <translation>déjà converti</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>When done:</source>
        <translation>Ensuite :</translation>
    </message>
    <message>
        <source>Are you sure you want to abort the converting?</source>
        <translation>Voulez-vous vraiment interrompre la conversion ?</translation>
    </message>
    <message>
        <source>Conversion completed! Do you want to view converted files?</source>
        <translation>Conversion terminée ! Voulez-vous voir les fichiers convertis ?</translation>
    </message>
    <message>
        <source>Conversion completed, but %d of %d files failed. Do you want to view converted files?</source>
        <translation>Conversion terminée, mais %d fichiers sur %d ont échoué. Voulez-vous voir les fichiers convertis ?</translation>
    </message>
    <message>
        <source>None of the %d files was converted.</source>
        <translation>Aucun des %d fichiers n’a été converti.</translation>
    </message>
    <message>
        <source>The file was not converted.</source>
        <translation>Le fichier n’a pas été converti.</translation>
    </message>
    <message>
        <source>Nothing can be converted: %s.</source>
        <translation>Rien ne peut être converti : %s.</translation>
    </message>
    <message>
        <source>no progress for %d s</source>
        <translation>aucun progrès depuis %d s</translation>
    </message>
    <message>
        <source>The conversion engine has reported nothing for a while and its output has not grown: it may be stopped or stuck. Cancel stops it.</source>
        <translation>Le moteur de conversion ne signale plus rien depuis un moment et sa sortie ne grossit plus : il est peut-être arrêté ou bloqué. « Annuler » l’arrête.</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>inconnu</translation>
    </message>
</context>
<context>
    <name>CLoadingDialog</name>
    <message>
        <source>Loading Media Files....</source>
        <translation>Chargement des fichiers multimédias…</translation>
    </message>
    <message>
        <source>%1 of %2 files read</source>
        <translation>%1 fichiers lus sur %2</translation>
    </message>
    <message>
        <source>%1 of %2 files read, looking for more</source>
        <translation>%1 fichiers lus sur %2, recherche en cours</translation>
    </message>
</context>
<context>
    <name>Core</name>
    <message>
        <source>Give the size in MB as a number, such as 25 or 8.5.</source>
        <translation>Indiquez la taille en Mo par un nombre, comme 25 ou 8.5.</translation>
    </message>
    <message>
        <source>Failed to load engine, error code -1009. Installation may be corrupted, please try to re-install the program</source>
        <translation>Impossible de charger le moteur, code d’erreur -1009. L’installation est peut-être endommagée ; veuillez réinstaller le programme</translation>
    </message>
    <message>
        <source>Converter</source>
        <translation>Convertisseur</translation>
    </message>
    <message>
        <source>Quitting Clipforge</source>
        <translation>Clipforge se ferme</translation>
    </message>
    <message>
        <source>Suspending the computer</source>
        <translation>Mise en veille de l’ordinateur</translation>
    </message>
    <message>
        <source>Powering off the computer</source>
        <translation>Extinction de l’ordinateur</translation>
    </message>
    <message>
        <source>Do nothing</source>
        <translation>Ne rien faire</translation>
    </message>
    <message>
        <source>Quit Clipforge</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Suspend</source>
        <translation>Mettre en veille</translation>
    </message>
    <message>
        <source>Power off</source>
        <translation>Éteindre</translation>
    </message>
    <message>
        <source>Another batch is converting, so the computer stays on.</source>
        <translation>Un autre lot est en cours de conversion, l’ordinateur reste donc allumé.</translation>
    </message>
    <message>
        <source>The computer cannot be suspended or powered off from here.</source>
        <translation>L’ordinateur ne peut pas être mis en veille ni éteint d’ici.</translation>
    </message>
    <message>
        <source>%1 in %2 s.</source>
        <translation>%1 dans %2 s.</translation>
    </message>
    <message>
        <source>Fit in ...</source>
        <translation>Tenir dans ...</translation>
    </message>
    <message>
        <source>The size must be between %1 MB and %2 MB.</source>
        <translation>La taille doit être comprise entre %1 Mo et %2 Mo.</translation>
    </message>
    <message>
        <source>Modern Video and Audio</source>
        <translation>Vidéo et audio modernes</translation>
    </message>
    <message>
        <source>My Presets</source>
        <translation>Mes préréglages</translation>
    </message>
    <message>
        <source>Mobile Device</source>
        <translation>Appareil mobile</translation>
    </message>
    <message>
        <source>HD Video</source>
        <translation>Vidéo HD</translation>
    </message>
    <message>
        <source>Web</source>
        <translation>Web</translation>
    </message>
    <message>
        <source>Portable Media Player</source>
        <translation>Baladeur multimédia</translation>
    </message>
    <message>
        <source>Flash Video</source>
        <translation>Vidéo Flash</translation>
    </message>
    <message>
        <source>Common Video</source>
        <translation>Vidéo courante</translation>
    </message>
    <message>
        <source>Common Audio</source>
        <translation>Audio courant</translation>
    </message>
    <message>
        <source>Keep Both</source>
        <translation>Garder les deux</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>a built-in preset cannot be replaced</source>
        <translation>un préréglage fourni ne peut pas être remplacé</translation>
    </message>
    <message>
        <source>A preset that comes with the program is named &quot;%1&quot;. Keep both, the new one as &quot;%2&quot;?</source>
        <translation>Un préréglage fourni avec le programme s’appelle déjà « %1 ». Garder les deux, le nouveau sous le nom « %2 » ?</translation>
    </message>
    <message>
        <source>A preset named &quot;%1&quot; exists already. Replace it, or keep both, the new one as &quot;%2&quot;?</source>
        <translation>Un préréglage nommé « %1 » existe déjà. Le remplacer, ou garder les deux, le nouveau sous le nom « %2 » ?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Remplacer</translation>
    </message>
    <message>
        <source>The preset was not duplicated: </source>
        <translation>Le préréglage n’a pas été dupliqué : </translation>
    </message>
    <message>
        <source>New name for the preset &quot;%1&quot;:</source>
        <translation>Nouveau nom du préréglage « %1 » :</translation>
    </message>
    <message>
        <source>Rename Preset</source>
        <translation>Renommer le préréglage</translation>
    </message>
    <message>
        <source>The name cannot be used: %1.</source>
        <translation>Ce nom ne peut pas être utilisé : %1.</translation>
    </message>
    <message>
        <source>The preset was not renamed: </source>
        <translation>Le préréglage n’a pas été renommé : </translation>
    </message>
    <message>
        <source>Export Preset</source>
        <translation>Exporter le préréglage</translation>
    </message>
    <message>
        <source>The preset was not exported to %1: %2</source>
        <translation>Le préréglage n’a pas été exporté vers %1 : %2</translation>
    </message>
    <message>
        <source>Delete the preset &quot;%1&quot;? Its file is removed.</source>
        <translation>Supprimer le préréglage « %1 » ? Son fichier sera effacé.</translation>
    </message>
    <message>
        <source>The preset was not deleted: </source>
        <translation>Le préréglage n’a pas été supprimé : </translation>
    </message>
    <message>
        <source>This preset file was not imported:
</source>
        <translation>Ce fichier de préréglage n’a pas été importé :
</translation>
    </message>
    <message>
        <source>These preset files were not imported:
</source>
        <translation>Ces fichiers de préréglage n’ont pas été importés :
</translation>
    </message>
    <message>
        <source>The preset was not saved: </source>
        <translation>Le préréglage n’a pas été enregistré : </translation>
    </message>
    <message>
        <source>Preset Files</source>
        <translation>Fichiers de préréglage</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Tous les fichiers</translation>
    </message>
    <message>
        <source>1 Preset File Not Loaded...</source>
        <translation>1 fichier de préréglage non chargé...</translation>
    </message>
    <message>
        <source>%1 Preset Files Not Loaded...</source>
        <translation>%1 fichiers de préréglage non chargés...</translation>
    </message>
    <message>
        <source>These preset files were not loaded:</source>
        <translation>Ces fichiers de préréglage n’ont pas été chargés :</translation>
    </message>
    <message>
        <source>... and %1 more</source>
        <translation>... et %1 de plus</translation>
    </message>
    <message>
        <source>the presets folder %1 cannot be made</source>
        <translation>le dossier des préréglages %1 ne peut pas être créé</translation>
    </message>
    <message>
        <source>no free file name in %1</source>
        <translation>aucun nom de fichier libre dans %1</translation>
    </message>
    <message>
        <source>it names no source</source>
        <translation>il ne nomme aucune source</translation>
    </message>
    <message>
        <source>its preset cannot be read: </source>
        <translation>son préréglage est illisible : </translation>
    </message>
    <message>
        <source>its state is not known</source>
        <translation>son état est inconnu</translation>
    </message>
    <message>
        <source>%1 is larger than a saved batch can be</source>
        <translation>%1 est plus volumineux qu’un lot enregistré ne peut l’être</translation>
    </message>
    <message>
        <source>%1 is not a file</source>
        <translation>%1 n’est pas un fichier</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 est illisible : %2</translation>
    </message>
    <message>
        <source>%1 is cut short or damaged (%2 at byte %3)</source>
        <translation>%1 est tronqué ou endommagé (%2 à l’octet %3)</translation>
    </message>
    <message>
        <source>%1 holds no saved batch (its text is not a JSON object)</source>
        <translation>%1 ne contient aucun lot enregistré (son texte n’est pas un objet JSON)</translation>
    </message>
    <message>
        <source>%1 is not a saved batch of Clipforge</source>
        <translation>%1 n’est pas un lot enregistré de Clipforge</translation>
    </message>
    <message>
        <source>%1 is incomplete: it lists %2 of its %3 files</source>
        <translation>%1 est incomplet : il liste %2 de ses %3 fichiers</translation>
    </message>
    <message>
        <source>%1: not one of its files can be read: %2</source>
        <translation>%1 : aucun de ses fichiers n’est lisible : %2</translation>
    </message>
    <message>
        <source>is a saved batch of version %1, which this Clipforge (version %2) cannot take</source>
        <translation>est un lot enregistré de la version %1, que ce Clipforge (version %2) ne peut pas reprendre</translation>
    </message>
    <message>
        <source>is a saved batch of an unknown version, which this Clipforge (version %1) cannot take</source>
        <translation>est un lot enregistré d’une version inconnue, que ce Clipforge (version %1) ne peut pas reprendre</translation>
    </message>
    <message>
        <source>is a saved batch of version %1 that cannot be read as version %2: %3</source>
        <translation>est un lot enregistré de la version %1 qui ne peut pas être lu en version %2 : %3</translation>
    </message>
    <message>
        <source>file %1: %2</source>
        <translation>fichier %1 : %2</translation>
    </message>
    <message>
        <source>file %1 (%2): %3</source>
        <translation>fichier %1 (%2) : %3</translation>
    </message>
    <message>
        <source>cannot make the folder of %1</source>
        <translation>impossible de créer le dossier de %1</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 ne peut pas être écrit : %2</translation>
    </message>
    <message>
        <source>the saved batch is not held by another machine</source>
        <translation>le lot enregistré n’est pas tenu par une autre machine</translation>
    </message>
    <message>
        <source>another Clipforge runs on this machine and may be the one that holds it; close it first</source>
        <translation>un autre Clipforge tourne sur cette machine et le tient peut-être ; fermez-le d’abord</translation>
    </message>
    <message>
        <source>the lock %1.lock cannot be taken over</source>
        <translation>le verrou %1.lock ne peut pas être repris</translation>
    </message>
    <message>
        <source>it is held by %1, so it is not offered here and new batches run unsaved</source>
        <translation>il est tenu par %1 ; il n’est donc pas proposé ici et les nouveaux lots ne sont pas enregistrés</translation>
    </message>
    <message>
        <source>the saved batch is held by %1</source>
        <translation>le lot enregistré est tenu par %1</translation>
    </message>
    <message>
        <source>%1: %2 stands where the folder should be; move it away or remove it, then try again</source>
        <translation>%1 : %2 se trouve à la place du dossier ; déplacez-le ou supprimez-le, puis réessayez</translation>
    </message>
    <message>
        <source>a regular file</source>
        <translation>un fichier ordinaire</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>un dossier</translation>
    </message>
    <message>
        <source>a named pipe</source>
        <translation>un tube nommé</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>un socket</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>un périphérique en mode caractère</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>un périphérique en mode bloc</translation>
    </message>
    <message>
        <source>a symbolic link that leads nowhere</source>
        <translation>un lien symbolique qui ne mène nulle part</translation>
    </message>
    <message>
        <source>an unknown kind of file</source>
        <translation>un type de fichier inconnu</translation>
    </message>
    <message>
        <source>%1 is %2, not a regular file</source>
        <translation>%1 est %2, pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>Failed to create data folder</source>
        <translation>Impossible de créer le dossier de données</translation>
    </message>
    <message>
        <source>Failed to load engine, error code -1003. Installation may be corrupted, please try to re-install Clipforge</source>
        <translation>Impossible de charger le moteur, code d’erreur -1003. L’installation est peut-être endommagée ; veuillez réinstaller Clipforge</translation>
    </message>
    <message>
        <source>the data folder cannot be written to: %1: %2</source>
        <translation>impossible d’écrire dans le dossier de données : %1 : %2</translation>
    </message>
    <message>
        <source>Browse output folder</source>
        <translation>Choisir le dossier de sortie</translation>
    </message>
    <message>
        <source>Browse snapshot folder</source>
        <translation>Choisir le dossier des captures</translation>
    </message>
    <message>
        <source>The name of this folder holds a line break, so it cannot be remembered. Please select another folder.</source>
        <translation>Le nom de ce dossier contient un saut de ligne, il ne peut donc pas être mémorisé. Veuillez choisir un autre dossier.</translation>
    </message>
    <message>
        <source>The settings file was not read, so the default folders are used and folders chosen now are not remembered:
</source>
        <translation>Le fichier de réglages n’a pas été lu : les dossiers par défaut sont utilisés et les dossiers choisis maintenant ne seront pas mémorisés :
</translation>
    </message>
    <message>
        <source>The folder is used until Clipforge ends, but it cannot be remembered:
</source>
        <translation>Le dossier est utilisé jusqu’à la fermeture de Clipforge, mais il ne peut pas être mémorisé :
</translation>
    </message>
    <message>
        <source>No file manager could be started to show the folder %1.
Install one (any that opens folders from the desktop will do), or open the folder yourself.</source>
        <translation>Aucun gestionnaire de fichiers n’a pu être lancé pour afficher le dossier %1.
Installez-en un (n’importe lequel qui ouvre les dossiers depuis le bureau convient), ou ouvrez le dossier vous-même.</translation>
    </message>
    <message>
        <source>an empty label</source>
        <translation>une étiquette vide</translation>
    </message>
    <message>
        <source>a label is not closed with ]</source>
        <translation>une étiquette n’est pas fermée par ]</translation>
    </message>
    <message>
        <source>the filter %1 takes no options</source>
        <translation>le filtre %1 n’accepte aucune option</translation>
    </message>
    <message>
        <source>a quote is not closed in the options of %1</source>
        <translation>un guillemet n’est pas fermé dans les options de %1</translation>
    </message>
    <message>
        <source>the filter %1 has an option without a name near &quot;%2&quot;</source>
        <translation>le filtre %1 a une option sans nom près de « %2 »</translation>
    </message>
    <message>
        <source>a filter graph holds no NUL</source>
        <translation>un graphe de filtres ne contient aucun caractère NUL</translation>
    </message>
    <message>
        <source>a quote is not closed</source>
        <translation>un guillemet n’est pas fermé</translation>
    </message>
    <message>
        <source>cannot read the filter graph</source>
        <translation>le graphe de filtres ne peut pas être lu</translation>
    </message>
    <message>
        <source>a filter without a name</source>
        <translation>un filtre sans nom</translation>
    </message>
    <message>
        <source>no such filter: %1</source>
        <translation>filtre inconnu : %1</translation>
    </message>
    <message>
        <source>cannot read the filter graph at &quot;%1&quot;</source>
        <translation>le graphe de filtres ne peut pas être lu à « %1 »</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must be a number from 0 to %2</source>
        <translation>« %1 » doit être un nombre de 0 à %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must be a short word</source>
        <translation>« %1 » doit être un mot court</translation>
    </message>
    <message>
        <source>the frame&apos;s width and height must be whole numbers</source>
        <translation>la largeur et la hauteur de l’image doivent être des nombres entiers</translation>
    </message>
    <message>
        <source>&quot;frame&quot; must be an object whose &quot;rule&quot; is none, scaled, fixed, disc or at-most-1080</source>
        <translation>« frame » doit être un objet dont la « rule » vaut none, scaled, fixed, disc ou at-most-1080</translation>
    </message>
    <message>
        <source>&quot;estimate&quot; must be an object</source>
        <translation>« estimate » doit être un objet</translation>
    </message>
    <message>
        <source>the estimate&apos;s &quot;rule&quot; must be bitrates, quality, lossless or fit-size</source>
        <translation>la « rule » de l’estimation doit valoir bitrates, quality, lossless ou fit-size</translation>
    </message>
    <message>
        <source>the sound&apos;s encoder</source>
        <translation>l’encodeur audio</translation>
    </message>
    <message>
        <source>the container</source>
        <translation>le format de conteneur</translation>
    </message>
    <message>
        <source>the target</source>
        <translation>la cible</translation>
    </message>
    <message>
        <source>the sound&apos;s bitrate</source>
        <translation>le débit audio</translation>
    </message>
    <message>
        <source>the sound&apos;s quality</source>
        <translation>la qualité audio</translation>
    </message>
    <message>
        <source>the sample rate</source>
        <translation>la fréquence d’échantillonnage</translation>
    </message>
    <message>
        <source>the channels</source>
        <translation>le nombre de canaux</translation>
    </message>
    <message>
        <source>the video&apos;s rate</source>
        <translation>le contrôle du débit vidéo</translation>
    </message>
    <message>
        <source>the video&apos;s encoder</source>
        <translation>l’encodeur vidéo</translation>
    </message>
    <message>
        <source>the frame rate</source>
        <translation>la fréquence d’images</translation>
    </message>
    <message>
        <source>the zero bitrate of a quality</source>
        <translation>le débit nul d’un réglage de qualité</translation>
    </message>
    <message>
        <source>the frame</source>
        <translation>la taille d’image</translation>
    </message>
    <message>
        <source>%1 is given twice (%2)</source>
        <translation>%1 figure deux fois (%2)</translation>
    </message>
    <message>
        <source>-acodec aac without -strict experimental</source>
        <translation>-acodec aac sans -strict experimental</translation>
    </message>
    <message>
        <source>the estimate&apos;s &quot;%1&quot; (%2) disagrees with the options (%3)</source>
        <translation>la valeur « %1 » de l’estimation (%2) contredit les options (%3)</translation>
    </message>
    <message>
        <source>none given</source>
        <translation>aucune valeur donnée</translation>
    </message>
    <message>
        <source>not a preset file (&quot;format&quot; is not &quot;%1&quot;)</source>
        <translation>pas un fichier de préréglage (« format » ne vaut pas « %1 »)</translation>
    </message>
    <message>
        <source>&quot;version&quot; must be a whole number</source>
        <translation>« version » doit être un nombre entier</translation>
    </message>
    <message>
        <source>made by a newer version of the program (preset file version %1); left as it is</source>
        <translation>créé par une version plus récente du programme (version de fichier de préréglage %1) ; laissé tel quel</translation>
    </message>
    <message>
        <source>&quot;name&quot; must be text</source>
        <translation>« name » doit être du texte</translation>
    </message>
    <message>
        <source>&quot;extension&quot; must be a dot and 1 to 8 letters or digits</source>
        <translation>« extension » doit être un point suivi de 1 à 8 lettres ou chiffres</translation>
    </message>
    <message>
        <source>&quot;options&quot; must be a list of arguments</source>
        <translation>« options » doit être une liste d’arguments</translation>
    </message>
    <message>
        <source>more than %1 options</source>
        <translation>plus de %1 options</translation>
    </message>
    <message>
        <source>every element of &quot;options&quot; must be text</source>
        <translation>chaque élément de « options » doit être du texte</translation>
    </message>
    <message>
        <source>&quot;videoNeedsPicture&quot; must be true or false</source>
        <translation>« videoNeedsPicture » doit valoir true ou false</translation>
    </message>
    <message>
        <source>a preset with the frame rule &quot;%1&quot; must start with -s %2 -aspect 4:3</source>
        <translation>un préréglage avec la règle d’image « %1 » doit commencer par -s %2 -aspect 4:3</translation>
    </message>
    <message>
        <source>a preset with the frame rule &quot;at-most-1080&quot; must have -vf %1</source>
        <translation>un préréglage avec la règle d’image « at-most-1080 » doit contenir -vf %1</translation>
    </message>
    <message>
        <source>a preset with the frame rule &quot;disc&quot; must end with -aspect 4:3</source>
        <translation>un préréglage avec la règle d’image « disc » doit se terminer par -aspect 4:3</translation>
    </message>
    <message>
        <source>the estimate&apos;s &quot;rule&quot; (%1) disagrees with the options</source>
        <translation>la « rule » de l’estimation (%1) contredit les options</translation>
    </message>
    <message>
        <source>the name must not be empty nor begin or end with a blank</source>
        <translation>le nom ne doit être ni vide, ni commencer ou finir par une espace</translation>
    </message>
    <message>
        <source>the name is longer than %1 bytes</source>
        <translation>le nom dépasse %1 octets</translation>
    </message>
    <message>
        <source>the name is not UTF-8 text</source>
        <translation>le nom n’est pas du texte UTF-8</translation>
    </message>
    <message>
        <source>the name holds a control character</source>
        <translation>le nom contient un caractère de contrôle</translation>
    </message>
    <message>
        <source>larger than a preset file can be</source>
        <translation>plus grand qu’un fichier de préréglage ne peut l’être</translation>
    </message>
    <message>
        <source>not JSON: %1 at byte %2</source>
        <translation>pas du JSON : %1 à l’octet %2</translation>
    </message>
    <message>
        <source>not a preset file (no JSON object)</source>
        <translation>pas un fichier de préréglage (aucun objet JSON)</translation>
    </message>
    <message>
        <source>cannot be read (%1)</source>
        <translation>ne peut pas être lu (%1)</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>a file of that name exists; it was left as it is</source>
        <translation>un fichier de ce nom existe ; il a été laissé tel quel</translation>
    </message>
    <message>
        <source>could not be written whole</source>
        <translation>n’a pas pu être écrit entièrement</translation>
    </message>
    <message>
        <source>%1 %2: an encoder parameter string holds only letters, digits and = : . _ , + - ( )</source>
        <translation>%1 %2 : une chaîne de paramètres d’encodeur ne contient que des lettres, des chiffres et = : . _ , + - ( )</translation>
    </message>
    <message>
        <source>%1 %2: not a list of key=value</source>
        <translation>%1 %2 : pas une liste de clé=valeur</translation>
    </message>
    <message>
        <source>%1 %2: not an encoder parameter a preset may set</source>
        <translation>%1 %2 : pas un paramètre d’encodeur qu’un préréglage peut définir</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>%1: the filter %2 is not allowed in a preset</source>
        <translation>%1 : le filtre %2 n’est pas autorisé dans un préréglage</translation>
    </message>
    <message>
        <source>%1: %2 with %3 is not allowed in a preset (it reads a file)</source>
        <translation>%1 : %2 avec %3 n’est pas autorisé dans un préréglage (cela lit un fichier)</translation>
    </message>
    <message>
        <source>%1: %2 with %3 is not allowed in a preset</source>
        <translation>%1 : %2 avec %3 n’est pas autorisé dans un préréglage</translation>
    </message>
    <message>
        <source>%1 %2: not a value this option takes</source>
        <translation>%1 %2 : pas une valeur que cette option accepte</translation>
    </message>
    <message>
        <source>%1 %2: not a list of flags</source>
        <translation>%1 %2 : pas une liste d’indicateurs</translation>
    </message>
    <message>
        <source>%1 %2: a device or generated input, not a file format; not allowed in a preset</source>
        <translation>%1 %2 : un périphérique ou une entrée générée, pas un format de fichier ; interdit dans un préréglage</translation>
    </message>
    <message>
        <source>%1 %2: not a file format a preset may write</source>
        <translation>%1 %2 : pas un format de fichier qu’un préréglage peut écrire</translation>
    </message>
    <message>
        <source>%1 %2: not a disc or DV target</source>
        <translation>%1 %2 : pas une cible disque ou DV</translation>
    </message>
    <message>
        <source>%1 %2: not a whole number</source>
        <translation>%1 %2 : pas un nombre entier</translation>
    </message>
    <message>
        <source>the extension %1 names no file format ffmpeg writes; give one or -f</source>
        <translation>l’extension %1 ne désigne aucun format de fichier que ffmpeg écrit ; en indiquer un avec -f</translation>
    </message>
    <message>
        <source>the extension %1 makes ffmpeg write %2, which writes more than one file</source>
        <translation>l’extension %1 fait écrire à ffmpeg le format %2, qui écrit plus d’un fichier</translation>
    </message>
    <message>
        <source>an argument is longer than %1 bytes</source>
        <translation>un argument dépasse %1 octets</translation>
    </message>
    <message>
        <source>the argument after %1 holds a control character</source>
        <translation>l’argument après %1 contient un caractère de contrôle</translation>
    </message>
    <message>
        <source>the first argument holds a control character</source>
        <translation>le premier argument contient un caractère de contrôle</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an option; a preset names no input or output</source>
        <translation>« %1 » n’est pas une option ; un préréglage ne nomme ni entrée ni sortie</translation>
    </message>
    <message>
        <source>the option %1 is not allowed in a preset</source>
        <translation>l’option %1 n’est pas autorisée dans un préréglage</translation>
    </message>
    <message>
        <source>the option %1 has no value</source>
        <translation>l’option %1 n’a pas de valeur</translation>
    </message>
    <message>
        <source>the value of %1 is longer than %2 bytes</source>
        <translation>la valeur de %1 dépasse %2 octets</translation>
    </message>
    <message>
        <source>the value of %1 holds a control character</source>
        <translation>la valeur de %1 contient un caractère de contrôle</translation>
    </message>
    <message>
        <source>the value of %1 looks like an option: %2</source>
        <translation>la valeur de %1 ressemble à une option : %2</translation>
    </message>
    <message>
        <source>%1 video track</source>
        <translation>%1 piste vidéo</translation>
    </message>
    <message>
        <source>%1 video tracks</source>
        <translation>%1 pistes vidéo</translation>
    </message>
    <message>
        <source>%1 sound track</source>
        <translation>%1 piste audio</translation>
    </message>
    <message>
        <source>%1 sound tracks</source>
        <translation>%1 pistes audio</translation>
    </message>
    <message>
        <source>%1-channel sound</source>
        <translation>son %1 canaux</translation>
    </message>
    <message>
        <source>%1 subtitle</source>
        <translation>%1 sous-titre</translation>
    </message>
    <message>
        <source>%1 subtitles</source>
        <translation>%1 sous-titres</translation>
    </message>
    <message>
        <source>rotated %1°</source>
        <translation>pivoté de %1°</translation>
    </message>
    <message>
        <source>non-square pixels (%1)</source>
        <translation>pixels non carrés (%1)</translation>
    </message>
    <message>
        <source>%1-bit</source>
        <translation>%1 bits</translation>
    </message>
    <message>
        <source>interlaced</source>
        <translation>entrelacé</translation>
    </message>
    <message>
        <source>%1 chapter</source>
        <translation>%1 chapitre</translation>
    </message>
    <message>
        <source>%1 chapters</source>
        <translation>%1 chapitres</translation>
    </message>
    <message>
        <source>%1 attachment</source>
        <translation>%1 pièce jointe</translation>
    </message>
    <message>
        <source>%1 attachments</source>
        <translation>%1 pièces jointes</translation>
    </message>
    <message>
        <source>cover art</source>
        <translation>pochette</translation>
    </message>
    <message>
        <source>Every Sound Track</source>
        <translation>Toutes les pistes audio</translation>
    </message>
    <message>
        <source>The Default Sound Track</source>
        <translation>La piste audio par défaut</translation>
    </message>
    <message>
        <source>Sound in %1</source>
        <translation>Pistes audio en %1</translation>
    </message>
    <message>
        <source>Keep the Subtitles</source>
        <translation>Garder les sous-titres</translation>
    </message>
    <message>
        <source>Draw the Subtitles into the Picture</source>
        <translation>Incruster les sous-titres dans l’image</translation>
    </message>
    <message>
        <source>No Subtitles</source>
        <translation>Aucun sous-titre</translation>
    </message>
    <message>
        <source>Tracks</source>
        <translation>Pistes</translation>
    </message>
    <message>
        <source>Select one file in the list first.</source>
        <translation>Choisissez d’abord un seul fichier dans la liste.</translation>
    </message>
    <message>
        <source>This file cannot be converted, so it has no part to choose.</source>
        <translation>Ce fichier ne peut pas être converti ; il n’a donc pas de partie à choisir.</translation>
    </message>
    <message>
        <source>Play the selected file in the preview and pause it where the part should start or end, then choose again.</source>
        <translation>Lisez le fichier sélectionné dans l’aperçu et mettez-le en pause là où la partie doit commencer ou finir, puis choisissez à nouveau.</translation>
    </message>
    <message>
        <source>This part cannot be converted: </source>
        <translation>Cette partie ne peut pas être convertie : </translation>
    </message>
    <message>
        <source>Set, but </source>
        <translation>Défini, mais </translation>
    </message>
    <message>
        <source>1 sound track left out: %1 holds one</source>
        <translation>1 piste audio laissée de côté : %1 n’en contient qu’une</translation>
    </message>
    <message>
        <source>%1 sound tracks left out: %2 holds one</source>
        <translation>%1 pistes audio laissées de côté : %2 n’en contient qu’une</translation>
    </message>
    <message>
        <source>1 subtitle track left out: %1 cannot hold it</source>
        <translation>1 piste de sous-titres laissée de côté : %1 ne peut pas la contenir</translation>
    </message>
    <message>
        <source>%1 subtitle tracks left out: %2 cannot hold them</source>
        <translation>%1 pistes de sous-titres laissées de côté : %2 ne peut pas les contenir</translation>
    </message>
    <message>
        <source>1 bitmap subtitle track left out: %1 cannot hold it</source>
        <translation>1 piste de sous-titres bitmap laissée de côté : %1 ne peut pas la contenir</translation>
    </message>
    <message>
        <source>%1 bitmap subtitle tracks left out: %2 cannot hold them</source>
        <translation>%1 pistes de sous-titres bitmap laissées de côté : %2 ne peut pas les contenir</translation>
    </message>
    <message>
        <source>bitmap subtitles are not drawn into the picture</source>
        <translation>les sous-titres bitmap ne sont pas incrustés dans l’image</translation>
    </message>
    <message>
        <source>1 attachment left out: %1 cannot hold it</source>
        <translation>1 pièce jointe laissée de côté : %1 ne peut pas la contenir</translation>
    </message>
    <message>
        <source>%1 attachments left out: %2 cannot hold them</source>
        <translation>%1 pièces jointes laissées de côté : %2 ne peut pas les contenir</translation>
    </message>
    <message>
        <source>its range cannot be used: </source>
        <translation>sa plage est inutilisable : </translation>
    </message>
    <message>
        <source>its choice of tracks cannot be read</source>
        <translation>son choix de pistes est illisible</translation>
    </message>
    <message>
        <source>the start (%1) is before the file&apos;s beginning</source>
        <translation>le début (%1) est avant le commencement du fichier</translation>
    </message>
    <message>
        <source>the end (%1) is not after the start (%2)</source>
        <translation>la fin (%1) n’est pas après le début (%2)</translation>
    </message>
    <message>
        <source>the start (%1) is at or past the file&apos;s end (%2)</source>
        <translation>le début (%1) est à la fin du fichier (%2) ou au-delà</translation>
    </message>
    <message>
        <source>the end (%1) is past the file&apos;s end: it ends at %2</source>
        <translation>la fin (%1) dépasse la fin du fichier : il se termine à %2</translation>
    </message>
    <message>
        <source>end</source>
        <translation>fin</translation>
    </message>
    <message>
        <source>the output folder cannot be made: %1</source>
        <translation>le dossier de sortie ne peut pas être créé : %1</translation>
    </message>
    <message>
        <source>a &quot;}&quot; without its &quot;{&quot;</source>
        <translation>une « } » sans sa « { »</translation>
    </message>
    <message>
        <source>a &quot;{&quot; without its &quot;}&quot;</source>
        <translation>une « { » sans sa « } »</translation>
    </message>
    <message>
        <source>unknown token {%1} (only the counter takes a width, as in {counter:3})</source>
        <translation>jeton inconnu {%1} (seul le compteur prend une largeur, comme dans {counter:3})</translation>
    </message>
    <message>
        <source>unknown token {%1} (the tokens are {name} {preset} {size} {date} {counter} {folder})</source>
        <translation>jeton inconnu {%1} (les jetons sont {name} {preset} {size} {date} {counter} {folder})</translation>
    </message>
    <message>
        <source>it is longer than %1 characters</source>
        <translation>il dépasse %1 caractères</translation>
    </message>
    <message>
        <source>it holds a control character, which cannot be in a file name</source>
        <translation>il contient un caractère de contrôle, qui ne peut pas figurer dans un nom de fichier</translation>
    </message>
    <message>
        <source>it is an absolute path, which leaves the output folder</source>
        <translation>c’est un chemin absolu, qui sort du dossier de sortie</translation>
    </message>
    <message>
        <source>a &quot;..&quot; part leaves the output folder</source>
        <translation>une partie « .. » sort du dossier de sortie</translation>
    </message>
    <message>
        <source>it gives an empty file name (the name after the last &quot;/&quot; holds nothing but {folder})</source>
        <translation>il donne un nom de fichier vide (le nom après le dernier « / » ne contient que {folder})</translation>
    </message>
    <message>
        <source>%1: not a folder</source>
        <translation>%1 : pas un dossier</translation>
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
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Fit in ...</source>
        <translation>Ajuster à…</translation>
    </message>
    <message>
        <source>Each file must fit in (MB of 1,000,000 bytes):</source>
        <translation>Chaque fichier doit tenir dans (Mo de 1 000 000 octets) :</translation>
    </message>
    <message>
        <source>MB, H.264 and AAC in MP4</source>
        <translation>Mo, H.264 et AAC en MP4</translation>
    </message>
</context>
<context>
    <name>FolderAdding</name>
    <message>
        <source>Add &amp;Folder...</source>
        <translation>Ajouter un &amp;dossier...</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ajouter un dossier</translation>
    </message>
    <message>
        <source>Folders Give Video and Audio Files</source>
        <translation>Dossiers : fichiers vidéo et audio</translation>
    </message>
    <message>
        <source>Folders Give Video Files Only</source>
        <translation>Dossiers : fichiers vidéo seulement</translation>
    </message>
    <message>
        <source>Folders Give Audio Files Only</source>
        <translation>Dossiers : fichiers audio seulement</translation>
    </message>
    <message>
        <source>From the folders: %1 media files added, %2 other files skipped.</source>
        <translation>Des dossiers : %1 fichiers multimédias ajoutés, %2 autres fichiers ignorés.</translation>
    </message>
    <message>
        <source> %1 folders could not be read.</source>
        <translation> %1 dossiers n’ont pas pu être lus.</translation>
    </message>
    <message>
        <source>The choice is used until Clipforge ends, but it cannot be remembered: </source>
        <translation>Le choix vaut jusqu’à la fin de Clipforge, mais il ne peut pas être retenu : </translation>
    </message>
</context>
<context>
    <name>LoudnessMenu</name>
    <message>
        <source>Loudness</source>
        <translation>Sonie</translation>
    </message>
    <message>
        <source>As It Comes</source>
        <translation>Telle quelle</translation>
    </message>
    <message>
        <source>Broadcast (%1 LUFS)</source>
        <translation>Diffusion (%1 LUFS)</translation>
    </message>
    <message>
        <source>Podcast and Streaming (%1 LUFS)</source>
        <translation>Podcast et streaming (%1 LUFS)</translation>
    </message>
    <message>
        <source>Music (%1 LUFS)</source>
        <translation>Musique (%1 LUFS)</translation>
    </message>
</context>
<context>
    <name>PresetEditor</name>
    <message>
        <source>By the extension</source>
        <translation>Selon l’extension</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nom :</translation>
    </message>
    <message>
        <source>Container:</source>
        <translation>Conteneur :</translation>
    </message>
    <message>
        <source>File extension:</source>
        <translation>Extension :</translation>
    </message>
    <message>
        <source>Video encoder:</source>
        <translation>Encodeur vidéo :</translation>
    </message>
    <message>
        <source>Frame size:</source>
        <translation>Taille d’image :</translation>
    </message>
    <message>
        <source>As the source</source>
        <translation>Comme la source</translation>
    </message>
    <message>
        <source>Fixed size</source>
        <translation>Taille fixe</translation>
    </message>
    <message>
        <source>At most, height</source>
        <translation>Au plus, hauteur</translation>
    </message>
    <message>
        <source>Rate:</source>
        <translation>Débit :</translation>
    </message>
    <message>
        <source>Bitrate, kbit/s</source>
        <translation>Débit, kbit/s</translation>
    </message>
    <message>
        <source>Constant quality</source>
        <translation>Qualité constante</translation>
    </message>
    <message>
        <source>Fit in, MB</source>
        <translation>Ajuster à, Mo</translation>
    </message>
    <message>
        <source>Frame rate:</source>
        <translation>Images/s :</translation>
    </message>
    <message>
        <source>as the source</source>
        <translation>comme la source</translation>
    </message>
    <message>
        <source>Sound encoder:</source>
        <translation>Encodeur audio :</translation>
    </message>
    <message>
        <source>Sound bitrate, kbit/s:</source>
        <translation>Débit audio, kbit/s :</translation>
    </message>
    <message>
        <source>encoder&apos;s</source>
        <translation>de l’encodeur</translation>
    </message>
    <message>
        <source>Sample rate, Hz:</source>
        <translation>Échantillonnage, Hz :</translation>
    </message>
    <message>
        <source>Channels:</source>
        <translation>Canaux :</translation>
    </message>
    <message>
        <source>Further options:</source>
        <translation>Autres options :</translation>
    </message>
    <message>
        <source>Engine arguments for %1:</source>
        <translation>Arguments du moteur pour %1 :</translation>
    </message>
    <message>
        <source>Engine arguments (add a file to see them for it):</source>
        <translation>Arguments du moteur (ajoutez un fichier pour les voir pour lui) :</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>height</source>
        <translation>hauteur</translation>
    </message>
    <message>
        <source>pixels</source>
        <translation>pixels</translation>
    </message>
    <message>
        <source>width</source>
        <translation>largeur</translation>
    </message>
    <message>
        <source>such as 23</source>
        <translation>par ex. 23</translation>
    </message>
    <message>
        <source>such as 25</source>
        <translation>par ex. 25</translation>
    </message>
    <message>
        <source>(the fields marked in yellow need a change first)</source>
        <translation>(les champs marqués en jaune doivent d’abord être corrigés)</translation>
    </message>
    <message>
        <source>Estimated size: </source>
        <translation>Taille estimée : </translation>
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
        <translation>Lecture</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêt</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Instantané</translation>
    </message>
    <message>
        <source>Snapshot Folder</source>
        <translation>Dossier des instantanés</translation>
    </message>
</context>
<context>
    <name>PreviewPane</name>
    <message>
        <source>Failed to play create graph.</source>
        <translation>Impossible de préparer la lecture.</translation>
    </message>
    <message>
        <source>Failed to play the file.
Try to press &apos;Convert&apos; button to convert the file to other format.</source>
        <translation>Impossible de lire le fichier.
Cliquez sur « Convertir » pour le convertir dans un autre format.</translation>
    </message>
    <message>
        <source>Failed to set player window.</source>
        <translation>Impossible de préparer la fenêtre de lecture.</translation>
    </message>
    <message>
        <source>Failed to play the file.
</source>
        <translation>Impossible de lire le fichier.
</translation>
    </message>
    <message>
        <source>Snapshot saved: </source>
        <translation>Instantané enregistré : </translation>
    </message>
    <message>
        <source>Snapshot not saved: </source>
        <translation>Instantané non enregistré : </translation>
    </message>
    <message>
        <source>The file is gone: </source>
        <translation>Le fichier a disparu : </translation>
    </message>
    <message>
        <source>is not a regular file.</source>
        <translation>n’est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>is a folder, not a file.</source>
        <translation>est un dossier, pas un fichier.</translation>
    </message>
    <message>
        <source>is a named pipe, not a file.</source>
        <translation>est un tube nommé, pas un fichier.</translation>
    </message>
    <message>
        <source>is a device, not a file.</source>
        <translation>est un périphérique, pas un fichier.</translation>
    </message>
    <message>
        <source>is a socket, not a file.</source>
        <translation>est un socket, pas un fichier.</translation>
    </message>
    <message>
        <source>cannot be read: </source>
        <translation>ne peut pas être lu : </translation>
    </message>
    <message>
        <source>does not answer.</source>
        <translation>ne répond pas.</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Vidéo</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <comment>position of duration</comment>
        <translation>%1 sur %2</translation>
    </message>
</context>
<context>
    <name>SourceListModel</name>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>Estimate Size</source>
        <translation>Taille est.</translation>
    </message>
    <message>
        <source>Output Name</source>
        <translation>Nom de sortie</translation>
    </message>
    <message>
        <source>The name each file&apos;s output will get. When that name is taken as the file&apos;s conversion starts, &quot;(1)&quot;, &quot;(2)&quot;, ... is added.</source>
        <translation>Le nom que recevra la sortie de chaque fichier. Si ce nom est déjà pris quand la conversion du fichier commence, « (1) », « (2) », ... est ajouté.</translation>
    </message>
</context>
<context>
    <name>UserPresetMenu</name>
    <message>
        <source>Choose</source>
        <translation>Choisir</translation>
    </message>
    <message>
        <source>Edit...</source>
        <translation>Modifier…</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Dupliquer</translation>
    </message>
    <message>
        <source>Rename...</source>
        <translation>Renommer…</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>Exporter…</translation>
    </message>
    <message>
        <source>Delete...</source>
        <translation>Supprimer…</translation>
    </message>
    <message>
        <source>Import Preset...</source>
        <translation>Importer un préréglage…</translation>
    </message>
    <message>
        <source>Save as New Preset...</source>
        <translation>Enregistrer comme nouveau préréglage…</translation>
    </message>
    <message>
        <source>Edit Preset...</source>
        <translation>Modifier le préréglage…</translation>
    </message>
    <message>
        <source>Import Preset</source>
        <translation>Importer un préréglage</translation>
    </message>
    <message>
        <source>Edit Preset</source>
        <translation>Modifier le préréglage</translation>
    </message>
    <message>
        <source>Save as New Preset</source>
        <translation>Enregistrer comme nouveau préréglage</translation>
    </message>
</context>
</TS>
