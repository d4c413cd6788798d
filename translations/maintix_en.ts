<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr">
<context>
    <name>AppOptions</name>
    <message>
        <source>Outil de maintenance Zelbus</source>
        <translation>Zelbus maintenance tool</translation>
    </message>
    <message>
        <source>Affiche cette aide.</source>
        <translation>Displays this help.</translation>
    </message>
    <message>
        <source>Affiche la version du programme.</source>
        <translation>Displays the program&apos;s version.</translation>
    </message>
    <message>
        <source>Port du bus pour cette exécution (sans l&apos;enregistrer).</source>
        <translation>Bus port for this run (not saved).</translation>
    </message>
    <message>
        <source>PORT</source>
        <translation>PORT</translation>
    </message>
    <message>
        <source>FICHIER</source>
        <translation>FILE</translation>
    </message>
    <message>
        <source>Fichiers à ouvrir : trace (.ctz, .ctc, .ctb), base (.tdb), instantané (.tss), micrologiciel (.ozm).</source>
        <translation>Files to open: trace (.ctz, .ctc, .ctb), database (.tdb), snapshot (.tss), firmware (.ozm).</translation>
    </message>
    <message>
        <source>[FICHIER...]</source>
        <translation>[FILE...]</translation>
    </message>
    <message>
        <source>Se connecter au réseau dès le départ.</source>
        <translation>Connect to the network at once.</translation>
    </message>
</context>
<context>
    <name>maintix::AboutBox</name>
    <message>
        <source>A propos</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Icône du programme</source>
        <translation>Program icon</translation>
    </message>
    <message>
        <source>Outil de maintenance Zelbus</source>
        <translation>Zelbus maintenance tool</translation>
    </message>
    <message>
        <source>Support technique</source>
        <translation>Technical support</translation>
    </message>
    <message>
        <source>Mise à jour le </source>
        <translation>Updated on </translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Version </translation>
    </message>
</context>
<context>
    <name>maintix::BoxGroup</name>
    <message>
        <source>Boîtier</source>
        <translation>Box</translation>
    </message>
    <message>
        <source>Identification</source>
        <translation>Identification</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Protocol IP</source>
        <translation>Protocol IP</translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation>WiFi</translation>
    </message>
    <message>
        <source>NMEA</source>
        <translation>NMEA</translation>
    </message>
    <message>
        <source>Datalogger</source>
        <translation>Datalogger</translation>
    </message>
    <message>
        <source>NMEA2000</source>
        <translation>NMEA2000</translation>
    </message>
    <message>
        <source>Lecture</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Adresse MAC</source>
        <translation>MAC address</translation>
    </message>
    <message>
        <source>Versions</source>
        <translation>Versions</translation>
    </message>
    <message>
        <source>Device Id</source>
        <translation>Device Id</translation>
    </message>
    <message>
        <source>SSID</source>
        <translation>SSID</translation>
    </message>
    <message>
        <source>Entrée écrit le SSID dans le boîtier</source>
        <translation>Enter writes the SSID into the box</translation>
    </message>
    <message>
        <source>SSID :</source>
        <translation>SSID :</translation>
    </message>
    <message>
        <source>Clé WPA</source>
        <translation>WPA key</translation>
    </message>
    <message>
        <source>Entrée écrit la clé dans le boîtier</source>
        <translation>Enter writes the key into the box</translation>
    </message>
    <message>
        <source>Afficher la clé</source>
        <translation>Show the key</translation>
    </message>
    <message>
        <source>Clé WPA :</source>
        <translation>WPA key :</translation>
    </message>
    <message>
        <source>Broadcast primary address used to send the UDP message</source>
        <translation>Broadcast primary address used to send the UDP message</translation>
    </message>
    <message>
        <source>Radio WiFi</source>
        <translation>WiFi radio</translation>
    </message>
    <message>
        <source>DHCP mode</source>
        <translation>DHCP mode</translation>
    </message>
    <message>
        <source>Associating</source>
        <translation>Associating</translation>
    </message>
    <message>
        <source>Authentification</source>
        <translation>Authentication</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Fréquence</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>DHCP mode :</source>
        <translation>DHCP mode :</translation>
    </message>
    <message>
        <source>Associating :</source>
        <translation>Associating :</translation>
    </message>
    <message>
        <source>Authentification :</source>
        <translation>Authentication :</translation>
    </message>
    <message>
        <source>Channel :</source>
        <translation>Channel :</translation>
    </message>
    <message>
        <source>Time out NMEA In</source>
        <translation>Time out NMEA In</translation>
    </message>
    <message>
        <source>Time out slow reload</source>
        <translation>Time out slow reload</translation>
    </message>
    <message>
        <source>Time out fast reload</source>
        <translation>Time out fast reload</translation>
    </message>
    <message>
        <source>Baudrate NMEA Out</source>
        <translation>Baudrate NMEA Out</translation>
    </message>
    <message>
        <source>Time out NMEA In (sec) :</source>
        <translation>Time out NMEA In (sec) :</translation>
    </message>
    <message>
        <source>Time out slow reload (sec) :</source>
        <translation>Time out slow reload (sec) :</translation>
    </message>
    <message>
        <source>Time out fast reload (sec) :</source>
        <translation>Time out fast reload (sec) :</translation>
    </message>
    <message>
        <source>Baudrate NMEA Out :</source>
        <translation>Baudrate NMEA Out :</translation>
    </message>
    <message>
        <source>Taille de la carte</source>
        <translation>Card size</translation>
    </message>
    <message>
        <source>Place occupée</source>
        <translation>Space used</translation>
    </message>
    <message>
        <source>Occupation de la carte</source>
        <translation>Card usage</translation>
    </message>
    <message>
        <source>Data input</source>
        <translation>Data input</translation>
    </message>
    <message>
        <source>File format</source>
        <translation>File format</translation>
    </message>
    <message>
        <source>File duration</source>
        <translation>File duration</translation>
    </message>
    <message>
        <source>Data input :</source>
        <translation>Data input :</translation>
    </message>
    <message>
        <source>File format :</source>
        <translation>File format :</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minutes</translation>
    </message>
    <message>
        <source>File duration :</source>
        <translation>File duration :</translation>
    </message>
    <message>
        <source>TX PGN use</source>
        <translation>TX PGN use</translation>
    </message>
    <message>
        <source>Database version</source>
        <translation>Database version</translation>
    </message>
    <message>
        <source>Init. NMEA</source>
        <translation>Init. NMEA</translation>
    </message>
    <message>
        <source> Format SD-Card</source>
        <translation> Format SD-Card</translation>
    </message>
    <message>
        <source>Reset WiFi</source>
        <translation>Reset WiFi</translation>
    </message>
</context>
<context>
    <name>maintix::BusHealthView</name>
    <message>
        <source>État du bus</source>
        <translation>Bus health</translation>
    </message>
    <message>
        <source>Nœud</source>
        <translation>Node</translation>
    </message>
    <message>
        <source>Réponses</source>
        <translation>Replies</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>nœud faible</source>
        <translation>weak node</translation>
    </message>
</context>
<context>
    <name>maintix::ChannelEditorDialog</name>
    <message>
        <source>Général</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Conversion raw (x), langue (l), unit (uvb, up, uvv, ut) -&gt; Str (s), Reel (r)</source>
        <translation>Conversion raw (x), language (l), unit (uvb, up, uvv, ut) -&gt; Str (s), Real (r)</translation>
    </message>
    <message>
        <source>s=%1; r=%2</source>
        <translation>s=%1; r=%2</translation>
    </message>
    <message>
        <source>Conversion Raw-&gt;Disp</source>
        <translation>Conversion Raw-&gt;Disp</translation>
    </message>
    <message>
        <source>Conversion Disp(r), langue (l), unit (uvb, up, uvv, ut) -&gt; Raw (x)</source>
        <translation>Conversion Disp(r), language (l), unit (uvb, up, uvv, ut) -&gt; Raw (x)</translation>
    </message>
    <message>
        <source>x=%1</source>
        <translation>x=%1</translation>
    </message>
    <message>
        <source>Conversion Disp-&gt;Raw</source>
        <translation>Conversion Disp-&gt;Raw</translation>
    </message>
    <message>
        <source>Adresse</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Adresse hexadécimale</source>
        <translation>Hexadecimal address</translation>
    </message>
    <message>
        <source>Autres désignations</source>
        <translation>Other names</translation>
    </message>
    <message>
        <source>Editeur de canal %1</source>
        <translation>Channel editor %1</translation>
    </message>
</context>
<context>
    <name>maintix::ChannelPlot</name>
    <message>
        <source>Courbe du canal</source>
        <translation>Channel plot</translation>
    </message>
    <message>
        <source>Heure</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Aucun canal suivi</source>
        <translation>No channel followed</translation>
    </message>
    <message>
        <source>Valeur</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Valeur (%1)</source>
        <translation>Value (%1)</translation>
    </message>
</context>
<context>
    <name>maintix::ConversionTestTab</name>
    <message>
        <source>Formule Raw-&gt;Disp</source>
        <translation>Raw-&gt;Disp formula</translation>
    </message>
    <message>
        <source>Formule Disp-&gt;Raw</source>
        <translation>Disp-&gt;Raw formula</translation>
    </message>
    <message>
        <source>Valeur test d&apos;entrée</source>
        <translation>Test input value</translation>
    </message>
    <message>
        <source>Valeur test Raw-&gt;Disp</source>
        <translation>Raw-&gt;Disp test value</translation>
    </message>
    <message>
        <source>Valeur test Disp-&gt;Raw</source>
        <translation>Disp-&gt;Raw test value</translation>
    </message>
    <message>
        <source>Tester</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Tester Raw-&gt;Disp</source>
        <translation>Test Raw-&gt;Disp</translation>
    </message>
    <message>
        <source>Tester Disp-&gt;Raw</source>
        <translation>Test Disp-&gt;Raw</translation>
    </message>
    <message>
        <source>Sortie Raw-&gt;Disp</source>
        <translation>Raw-&gt;Disp output</translation>
    </message>
    <message>
        <source>Sortie Disp-&gt;Raw</source>
        <translation>Disp-&gt;Raw output</translation>
    </message>
    <message>
        <source>Sortie : ????</source>
        <translation>Output: ????</translation>
    </message>
    <message>
        <source>Sortie : %1</source>
        <translation>Output: %1</translation>
    </message>
    <message>
        <source>Sortie : Erreur !</source>
        <translation>Output: Error!</translation>
    </message>
</context>
<context>
    <name>maintix::DatabasePage</name>
    <message>
        <source>Pages de la base</source>
        <translation>Database pages</translation>
    </message>
    <message>
        <source>Instruments</source>
        <translation>Instruments</translation>
    </message>
    <message>
        <source>Types d&apos;instruments</source>
        <translation>Instrument kinds</translation>
    </message>
    <message>
        <source>Canaux prédéfinis</source>
        <translation>Predefined channels</translation>
    </message>
    <message>
        <source>Historique</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Nouvel instrument</source>
        <translation>New instrument</translation>
    </message>
    <message>
        <source>Supprimer instrument...</source>
        <translation>Delete instrument...</translation>
    </message>
    <message>
        <source>Copier instrument</source>
        <translation>Copy instrument</translation>
    </message>
    <message>
        <source>Coller instrument</source>
        <translation>Paste instrument</translation>
    </message>
    <message>
        <source>Tri par nom</source>
        <translation>Sort by name</translation>
    </message>
    <message>
        <source>Tri par ID</source>
        <translation>Sort by ID</translation>
    </message>
    <message>
        <source>Tri par type</source>
        <translation>Sort by kind</translation>
    </message>
    <message>
        <source>Nouveau nom</source>
        <translation>New name</translation>
    </message>
    <message>
        <source>Modifier langue...</source>
        <translation>Change language...</translation>
    </message>
    <message>
        <source>Supprimer nom...</source>
        <translation>Delete name...</translation>
    </message>
    <message>
        <source>Nouvelle zone</source>
        <translation>New zone</translation>
    </message>
    <message>
        <source>Modifier zone...</source>
        <translation>Edit zone...</translation>
    </message>
    <message>
        <source>Supprimer zone(s)...</source>
        <translation>Delete zone(s)...</translation>
    </message>
    <message>
        <source>Copier zone(s)</source>
        <translation>Copy zone(s)</translation>
    </message>
    <message>
        <source>Coller zone(s)</source>
        <translation>Paste zone(s)</translation>
    </message>
    <message>
        <source>Nouveau type</source>
        <translation>New kind</translation>
    </message>
    <message>
        <source>Modifier type...</source>
        <translation>Edit kind...</translation>
    </message>
    <message>
        <source>Supprimer type...</source>
        <translation>Delete kind...</translation>
    </message>
    <message>
        <source>Nouveau canal</source>
        <translation>New channel</translation>
    </message>
    <message>
        <source>Modifier canal...</source>
        <translation>Edit channel...</translation>
    </message>
    <message>
        <source>Supprimer canal...</source>
        <translation>Delete channel...</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Rétablir</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Exporter en JSON...</source>
        <translation>Export as JSON...</translation>
    </message>
    <message>
        <source>Importer du JSON...</source>
        <translation>Import from JSON...</translation>
    </message>
    <message>
        <source>Instruments (Nom français (040C))</source>
        <translation>Instruments (French name (040C))</translation>
    </message>
    <message>
        <source>Propriétés de l&apos;instrument</source>
        <translation>Instrument properties</translation>
    </message>
    <message>
        <source>Flashable</source>
        <translation>Flashable</translation>
    </message>
    <message>
        <source>Possède une entrée NMEA</source>
        <translation>Has an NMEA input</translation>
    </message>
    <message>
        <source>Supporte le mode veille</source>
        <translation>Supports sleep mode</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Temps de réveil (s)</source>
        <translation>Wake-up time (s)</translation>
    </message>
    <message>
        <source>Type d&apos;instrument</source>
        <translation>Instrument kind</translation>
    </message>
    <message>
        <source>Vitesse de téléchargement max</source>
        <translation>Maximum upload speed</translation>
    </message>
    <message>
        <source>Canaux gérés</source>
        <translation>Channels handled</translation>
    </message>
    <message>
        <source>Traductions</source>
        <translation>Translations</translation>
    </message>
    <message>
        <source>Langue</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Nom Français (040C)</source>
        <translation>French name (040C)</translation>
    </message>
    <message>
        <source>Adresse</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Longueur</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>Zones EEPROM actives</source>
        <translation>Active EEPROM zones</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Canal</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>nouvelle base</source>
        <translation>new database</translation>
    </message>
    <message>
        <source>La base de données « %1 » a été modifiée. Enregistrer les modifications ?</source>
        <translation>The database “%1” was changed. Save the changes?</translation>
    </message>
    <message>
        <source>Base de données zelbus à ouvrir</source>
        <translation>Zelbus database to open</translation>
    </message>
    <message>
        <source>Base de données zelbus (*.tdb);;Tous les fichiers (*)</source>
        <translation>Zelbus database (*.tdb);;All files (*)</translation>
    </message>
    <message>
        <source>Base de données zelbus à enregistrer</source>
        <translation>Zelbus database to save</translation>
    </message>
    <message>
        <source>Base de données JSON à importer</source>
        <translation>JSON database to import</translation>
    </message>
    <message>
        <source>Base de données JSON (*.json);;Tous les fichiers (*)</source>
        <translation>JSON database (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>Base de données JSON à écrire</source>
        <translation>JSON database to write</translation>
    </message>
</context>
<context>
    <name>maintix::DebugConfigDialog</name>
    <message>
        <source>Configuration de débogage</source>
        <translation>Debug configuration</translation>
    </message>
    <message>
        <source>Activer les messages durant la phase de création de liste</source>
        <translation>Enable messages while the list is created</translation>
    </message>
    <message>
        <source>Activer les messages durant la phase de mise à jour d&apos;un produit</source>
        <translation>Enable messages while a product is updated</translation>
    </message>
    <message>
        <source>Activer le contenu du fichier décrypté avant la mise à jour d&apos;un produit</source>
        <translation>Show the decrypted file before a product is updated</translation>
    </message>
    <message>
        <source>Activer les messages d&apos;échange USB</source>
        <translation>Enable USB exchange messages</translation>
    </message>
    <message>
        <source>Activer les trames USB bas niveau</source>
        <translation>Enable low-level USB frames</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Les messages sont écrits dans la sortie de débogage du système (le journal, ou le fichier que MAINTIX_LOG_FILE désigne). Préférez le journal d&apos;événements, plus rapide.</source>
        <translation>The messages go to the system&apos;s debug output (the journal, or the file that MAINTIX_LOG_FILE names). Prefer the event log, which is faster.</translation>
    </message>
    <message>
        <source>&amp;Fermer</source>
        <translation>&amp;Close</translation>
    </message>
</context>
<context>
    <name>maintix::DebugView</name>
    <message>
        <source>Contenu du fichier à envoyer</source>
        <translation>Content of the file to send</translation>
    </message>
    <message>
        <source>Contenu du fichier</source>
        <translation>File content</translation>
    </message>
    <message>
        <source>Enregistrer les modifications</source>
        <translation>Save the changes</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>maintix::DialogButtons</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>maintix::DoctorDialog</name>
    <message>
        <source>Diagnostic de la liaison</source>
        <translation>Link check</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Vérifier</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>Vérifications</source>
        <translation>Checks</translation>
    </message>
    <message>
        <source>Vérification</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>Que faire</source>
        <translation>What to do</translation>
    </message>
    <message>
        <source>Port :</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Déconnectez-vous d&apos;abord : la vérification ouvre le port elle-même.</source>
        <translation>Disconnect first: the check opens the port itself.</translation>
    </message>
</context>
<context>
    <name>maintix::FtpUploadForm</name>
    <message>
        <source>Téléchargement des mises à jour</source>
        <translation>Downloading updates</translation>
    </message>
    <message>
        <source>Progression</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Fichiers téléchargés</source>
        <translation>Downloaded files</translation>
    </message>
    <message>
        <source>Connexion au serveur FTP</source>
        <translation>Connecting to the FTP server</translation>
    </message>
    <message>
        <source>veuillez patienter...</source>
        <translation>please wait...</translation>
    </message>
    <message>
        <source>Mise à jour annulée</source>
        <translation>Update cancelled</translation>
    </message>
</context>
<context>
    <name>maintix::InformationPage</name>
    <message>
        <source>Paramètres généraux</source>
        <translation>General parameters</translation>
    </message>
    <message>
        <source>Information %1</source>
        <translation>Information %1</translation>
    </message>
    <message>
        <source>Notice :</source>
        <translation>Manual:</translation>
    </message>
    <message>
        <source>Notice de l&apos;instrument</source>
        <translation>Instrument manual</translation>
    </message>
    <message>
        <source>Paramères spécifiques</source>
        <translation>Specific parameters</translation>
    </message>
    <message>
        <source> Read</source>
        <translation> Read</translation>
    </message>
</context>
<context>
    <name>maintix::KindEditorDialog</name>
    <message>
        <source>Autres désignations</source>
        <translation>Other names</translation>
    </message>
    <message>
        <source>Editeur de type d&apos;instrument %1</source>
        <translation>Instrument kind editor %1</translation>
    </message>
</context>
<context>
    <name>maintix::LanguageDialog</name>
    <message>
        <source>Choix de la langue</source>
        <translation>Choice of language</translation>
    </message>
    <message>
        <source>Langue</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>maintix::MainWindow</name>
    <message>
        <source>Outil de maintenance Zelbus</source>
        <translation>Zelbus maintenance tool</translation>
    </message>
    <message>
        <source>Nouvelle base</source>
        <translation>New database</translation>
    </message>
    <message>
        <source>Ouvrir trace...</source>
        <translation>Open trace...</translation>
    </message>
    <message>
        <source>Enregistrer diagnostic...</source>
        <translation>Save diagnosis...</translation>
    </message>
    <message>
        <source>Enregistrer diagnostic sous...</source>
        <translation>Save diagnosis as...</translation>
    </message>
    <message>
        <source>Fermer trace</source>
        <translation>Close trace</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Se connecter</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Lire toutes les zones</source>
        <translation>Read all zones</translation>
    </message>
    <message>
        <source>Préférences...</source>
        <translation>Preferences...</translation>
    </message>
    <message>
        <source>Mise à jour...</source>
        <translation>Update...</translation>
    </message>
    <message>
        <source>Rechercher les mises à jour disponibles</source>
        <translation>Look for available updates</translation>
    </message>
    <message>
        <source>Français</source>
        <translation>French</translation>
    </message>
    <message>
        <source>Anglais</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Notices</source>
        <translation>Manuals</translation>
    </message>
    <message>
        <source>Historique des téléchargements FTP</source>
        <translation>FTP download history</translation>
    </message>
    <message>
        <source>A propos...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>Télécharger</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>Tout rafraîchir</source>
        <translation>Refresh all</translation>
    </message>
    <message>
        <source>Rafraîchir selection</source>
        <translation>Refresh selection</translation>
    </message>
    <message>
        <source>Tout réinitialiser</source>
        <translation>Reset all</translation>
    </message>
    <message>
        <source>&amp;Fichier</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Réseau</source>
        <translation>&amp;Network</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>&amp;Langue</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>&amp;Aide</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Barre d&apos;outils</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>Mettre à jour</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Panneau d&apos;état %1</source>
        <translation>Status panel %1</translation>
    </message>
    <message>
        <source>Déconnecté du réseau</source>
        <translation>Disconnected from the network</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Pages de maintenance</source>
        <translation>Maintenance pages</translation>
    </message>
    <message>
        <source>Logiciels</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Commentaires</source>
        <translation>Comments</translation>
    </message>
    <message>
        <source>Forcer une mise à jour totale</source>
        <translation>Force a full update</translation>
    </message>
    <message>
        <source>Mise à jour</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Diagnostic</source>
        <translation>Diagnosis</translation>
    </message>
    <message>
        <source>Informations</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Maintenance</source>
        <translation>Maintenance</translation>
    </message>
    <message>
        <source>Trace</source>
        <translation>Trace</translation>
    </message>
    <message>
        <source>Base de données</source>
        <translation>Database</translation>
    </message>
    <message>
        <source> (Version </source>
        <translation> (Version </translation>
    </message>
    <message>
        <source>La modification de langue prendra effet au prochain lancement de l&apos;application, voulez-vous relancer Maintix maintenant ?</source>
        <translation>The new language takes effect the next time the application starts. Do you want to restart Maintix now?</translation>
    </message>
    <message>
        <source>Options de débogage</source>
        <translation>Debug options</translation>
    </message>
    <message>
        <source>Paramètre</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Le mode &quot;débogueur&quot; est actif durant toute la session.</source>
        <translation>The &quot;debugger&quot; mode is active for the whole session.</translation>
    </message>
    <message>
        <source>Vous devrez réactiver l&apos;afficheur maître pour faire fonctionner votre réseau Zelbus !</source>
        <translation>You will have to turn the master display back on for your Zelbus network to work!</translation>
    </message>
    <message>
        <source>aucune page de cette version n&apos;ouvre ce type de fichier</source>
        <translation>no page of this version opens this kind of file</translation>
    </message>
    <message>
        <source>Fichier non ouvert : %1</source>
        <translation>File not opened: %1</translation>
    </message>
    <message>
        <source>Se déconnecter</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>Interface Usb en panne !</source>
        <translation>USB interface out of order!</translation>
    </message>
    <message>
        <source>Connecté au réseau par %1, le PC est maître.</source>
        <translation>Connected to the network through %1, the PC is the master.</translation>
    </message>
    <message>
        <source>Connecté au réseau par %1, le PC est esclave à l&apos;adresse %2h.</source>
        <translation>Connected to the network through %1, the PC is a slave at address %2h.</translation>
    </message>
    <message>
        <source>Aucun port n&apos;est choisi : choisissez-en un dans les préférences.</source>
        <translation>No port is chosen: choose one in the preferences.</translation>
    </message>
    <message>
        <source>Recherche d&apos;activité sur le réseau...</source>
        <translation>Looking for activity on the network...</translation>
    </message>
    <message>
        <source>Aucune activité détectée sur le réseau, voulez-vous que le PC passe en mode maître ?</source>
        <translation>No activity was found on the network. Do you want the PC to become the master?</translation>
    </message>
    <message>
        <source>Pas d&apos;activité sur le réseau, le PC passe en mode maître...</source>
        <translation>No activity on the network, the PC becomes the master...</translation>
    </message>
    <message>
        <source>Activité détectée sur le réseau, le PC reste en mode esclave...</source>
        <translation>Activity found on the network, the PC stays a slave...</translation>
    </message>
    <message>
        <source>Emuler...</source>
        <translation>Emulate...</translation>
    </message>
    <message>
        <source>SnapShot zelbus à ouvrir</source>
        <translation>Zelbus snapshot to open</translation>
    </message>
    <message>
        <source>Snapshot zelbus (*.tss);;Tous les fichiers (*)</source>
        <translation>Zelbus snapshot (*.tss);;All files (*)</translation>
    </message>
    <message>
        <source>Activité réseau émulée, le PC est maître.</source>
        <translation>Emulated network activity, the PC is the master.</translation>
    </message>
    <message>
        <source>Activité réseau émulée, le PC est esclave à l&apos;adresse %1h.</source>
        <translation>Emulated network activity, the PC is a slave at address %1h.</translation>
    </message>
    <message>
        <source>Snapshot zelbus à enregistrer</source>
        <translation>Zelbus snapshot to save</translation>
    </message>
    <message>
        <source>Rupture de liaison !</source>
        <translation>Link failure!</translation>
    </message>
    <message>
        <source>Statistique lecture canal</source>
        <translation>Channel reading statistics</translation>
    </message>
    <message>
        <source>Statistique lecture ID</source>
        <translation>ID reading statistics</translation>
    </message>
    <message>
        <source>%1
Les instruments seront affichés sans la base de données.</source>
        <translation>%1
The instruments will be shown without the database.</translation>
    </message>
    <message>
        <source>Création de liste à chaud en cours...</source>
        <translation>Rebuilding the list while connected...</translation>
    </message>
    <message>
        <source>Interroger aussi les identités (tir, eir)</source>
        <translation>Also ask the identities (tir, eir)</translation>
    </message>
    <message>
        <source>Chaque interrogation d&apos;identité prend du temps sur le bus ; un canal sans identité échoue à chaque fois.</source>
        <translation>Each identity request takes bus time; a channel without an identity fails every time.</translation>
    </message>
    <message>
        <source>Santé du bus</source>
        <translation>Bus health</translation>
    </message>
    <message>
        <source>Canal %1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>Enregistrer les réglages...</source>
        <translation>Save the settings...</translation>
    </message>
    <message>
        <source>Enregistre dans un fichier les valeurs modifiables de l&apos;instrument</source>
        <translation>Saves the instrument&apos;s editable values to a file</translation>
    </message>
    <message>
        <source>Comparer les réglages...</source>
        <translation>Compare the settings...</translation>
    </message>
    <message>
        <source>Liste les zones où l&apos;instrument diffère d&apos;un fichier de réglages</source>
        <translation>Lists the zones where the instrument differs from a settings file</translation>
    </message>
    <message>
        <source>Restaurer les réglages...</source>
        <translation>Restore the settings...</translation>
    </message>
    <message>
        <source>Écrit dans l&apos;instrument les valeurs d&apos;un fichier de réglages qui diffèrent</source>
        <translation>Writes into the instrument the values of a settings file that differ</translation>
    </message>
    <message>
        <source>Réglages d&apos;instrument (*.json);;Tous les fichiers (*)</source>
        <translation>Instrument settings (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>Réglages de l&apos;instrument à enregistrer</source>
        <translation>Instrument settings to save</translation>
    </message>
    <message>
        <source>Fichier de réglages</source>
        <translation>Settings file</translation>
    </message>
    <message>
        <source>La clé WiFi n&apos;est pas enregistrée : elle se saisit de nouveau dans le groupe du boîtier.</source>
        <translation>The WiFi key is not saved: type it again in the box group.</translation>
    </message>
    <message>
        <source>Enregistrement annulé : le fichier n&apos;est pas écrit.</source>
        <translation>Saving cancelled: the file is not written.</translation>
    </message>
    <message>
        <source>Des zones n&apos;ont pu être lues : le fichier n&apos;est pas écrit.</source>
        <translation>Some zones could not be read: the file is not written.</translation>
    </message>
    <message>
        <source>L&apos;instrument a les réglages du fichier : aucune différence.</source>
        <translation>The instrument holds the file&apos;s settings: no difference.</translation>
    </message>
    <message>
        <source>%1 zone(s) enregistrée(s) dans %2.</source>
        <translation>%1 zone(s) saved in %2.</translation>
    </message>
    <message>
        <source>Écrire %1 zone(s) dans %2 ?</source>
        <translation>Write %1 zone(s) into %2?</translation>
    </message>
    <message>
        <source>Historique des mises à jour</source>
        <translation>Update history</translation>
    </message>
    <message>
        <source>Une ligne par mise à jour d&apos;instrument : date, port, instrument, versions, résultat</source>
        <translation>One line per instrument update: date, port, instrument, versions, result</translation>
    </message>
    <message>
        <source>Aucune mise à jour n&apos;a encore été faite depuis ce poste.</source>
        <translation>No update has been made from this computer yet.</translation>
    </message>
    <message>
        <source>L&apos;afficheur maître n&apos;est pas compatible avec la fonction de mise à jour, vous devrez le neutraliser pour y avoir accès !</source>
        <translation>The master display does not support updates; you will have to disable it to use them!</translation>
    </message>
    <message>
        <source>Contenu du fichier à envoyer</source>
        <translation>Content of the file to send</translation>
    </message>
    <message>
        <source>Instrument mis à jour avec succès.</source>
        <translation>Instrument updated successfully.</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Commencer l&apos;enregistrement des trames zelbus</source>
        <translation>Start recording the zelbus frames</translation>
    </message>
    <message>
        <source>Poser une marque #1</source>
        <translation>Set mark #1</translation>
    </message>
    <message>
        <source>Poser une marque #2</source>
        <translation>Set mark #2</translation>
    </message>
    <message>
        <source>Marquer les erreurs</source>
        <translation>Mark the errors</translation>
    </message>
    <message>
        <source>Ajouter une marque sur erreur</source>
        <translation>Add a mark on each error</translation>
    </message>
    <message>
        <source>Rechercher</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Rechercher texte</source>
        <translation>Find text</translation>
    </message>
    <message>
        <source>Arrêter l&apos;enregistrement des trames zelbus</source>
        <translation>Stop recording the zelbus frames</translation>
    </message>
    <message>
        <source>Ouvrir Trace Zelbus</source>
        <translation>Open Zelbus trace</translation>
    </message>
    <message>
        <source>Trace zelbus (*.ctz)</source>
        <translation>Zelbus trace (*.ctz)</translation>
    </message>
    <message>
        <source>Datalog zelbus (*.ctc)</source>
        <translation>Zelbus datalog (*.ctc)</translation>
    </message>
    <message>
        <source>Tous les fichiers (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Diagnostic de la liaison...</source>
        <translation>Link check...</translation>
    </message>
</context>
<context>
    <name>maintix::NameListEditor</name>
    <message>
        <source>Autres désignations</source>
        <translation>Other names</translation>
    </message>
    <message>
        <source>Nom</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Langue</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Modifier langue...</source>
        <translation>Change language...</translation>
    </message>
    <message>
        <source>Ajouter nom</source>
        <translation>Add name</translation>
    </message>
    <message>
        <source>Supprimer nom</source>
        <translation>Delete name</translation>
    </message>
    <message>
        <source>Langue déjà supportée !</source>
        <translation>Language already supported!</translation>
    </message>
</context>
<context>
    <name>maintix::NetworkView</name>
    <message>
        <source>Réseau</source>
        <translation>Network</translation>
    </message>
</context>
<context>
    <name>maintix::PreferencesDialog</name>
    <message>
        <source>Préférences</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>Communications zelbus</source>
        <translation>Zelbus communications</translation>
    </message>
    <message>
        <source>Port utilisé</source>
        <translation>Port used</translation>
    </message>
    <message>
        <source>Utiliser les unités du réseau</source>
        <translation>Use the network&apos;s units</translation>
    </message>
    <message>
        <source>Déconnecter si rupture de liaison</source>
        <translation>Disconnect on link failure</translation>
    </message>
    <message>
        <source>Version afficheur du driver PC</source>
        <translation>Display version of the PC driver</translation>
    </message>
    <message>
        <source>Maintenir la dernière donnée</source>
        <translation>Keep the last value</translation>
    </message>
    <message>
        <source>Vitesse bateau</source>
        <translation>Boat speed</translation>
    </message>
    <message>
        <source>km/h</source>
        <translation>km/h</translation>
    </message>
    <message>
        <source>Noeuds</source>
        <translation>Knots</translation>
    </message>
    <message>
        <source>Profondeur</source>
        <translation>Depth</translation>
    </message>
    <message>
        <source>Pieds</source>
        <translation>Feet</translation>
    </message>
    <message>
        <source>Mètres</source>
        <translation>Metres</translation>
    </message>
    <message>
        <source>Vitesse vent</source>
        <translation>Wind speed</translation>
    </message>
    <message>
        <source>m/s</source>
        <translation>m/s</translation>
    </message>
    <message>
        <source>Température</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>°F</source>
        <translation>°F</translation>
    </message>
    <message>
        <source>°C</source>
        <translation>°C</translation>
    </message>
    <message>
        <source>Format d&apos;affichage des numéros de canaux</source>
        <translation>Channel number format</translation>
    </message>
    <message>
        <source>Héxadécimal</source>
        <translation>Hexadecimal</translation>
    </message>
    <message>
        <source>Décimal</source>
        <translation>Decimal</translation>
    </message>
    <message>
        <source>Nom du bateau</source>
        <translation>Boat name</translation>
    </message>
    <message>
        <source>Mise à jour</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Autoriser la mise à jour automatique (connexion au serveur FTP ozm)</source>
        <translation>Allow the automatic update (connection to the ozm FTP server)</translation>
    </message>
</context>
<context>
    <name>maintix::RecordPictureBox</name>
    <message>
        <source>Image</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>Modifier image...</source>
        <translation>Change picture...</translation>
    </message>
    <message>
        <source>Effacer image...</source>
        <translation>Clear picture...</translation>
    </message>
    <message>
        <source>Image représentant le type d&apos;instrument</source>
        <translation>Picture of the instrument kind</translation>
    </message>
    <message>
        <source>Images (*.bmp *.png *.gif *.jpg *.jpeg *.ico *.svg)</source>
        <translation>Images (*.bmp *.png *.gif *.jpg *.jpeg *.ico *.svg)</translation>
    </message>
    <message>
        <source>Tous les fichiers (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>L&apos;image « %1 » ne peut pas être chargée : ce n&apos;est pas une image lisible d&apos;au plus 1024 × 1024 points.</source>
        <translation>The picture “%1” cannot be loaded: it is not a readable image of at most 1024 × 1024 pixels.</translation>
    </message>
</context>
<context>
    <name>maintix::SettingsDifferencesDialog</name>
    <message>
        <source>Différences de réglages</source>
        <translation>Settings differences</translation>
    </message>
    <message>
        <source>Différences</source>
        <translation>Differences</translation>
    </message>
    <message>
        <source>Zone</source>
        <translation>Zone</translation>
    </message>
    <message>
        <source>Adresse</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Valeur de l&apos;instrument</source>
        <translation>Instrument value</translation>
    </message>
    <message>
        <source>Valeur du fichier</source>
        <translation>File value</translation>
    </message>
    <message>
        <source>Remarque</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>maintix::SyntaxHelpWindow</name>
    <message>
        <source>Syntaxe de l&apos;interpréteur</source>
        <translation>Interpreter syntax</translation>
    </message>
    <message>
        <source>Syntaxe</source>
        <translation>Syntax</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>maintix::TraceFindDialog</name>
    <message>
        <source>Rechercher</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Respecter la casse</source>
        <translation>Match case</translation>
    </message>
    <message>
        <source>Suivant</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>&amp;Rechercher :</source>
        <translation>&amp;Find:</translation>
    </message>
</context>
<context>
    <name>maintix::TracePage</name>
    <message>
        <source>Format des fichiers de trace</source>
        <translation>Trace file format</translation>
    </message>
    <message>
        <source>Etat de la trace</source>
        <translation>Trace state</translation>
    </message>
    <message>
        <source>Lignes de la trace</source>
        <translation>Trace lines</translation>
    </message>
    <message>
        <source>Filtre des lignes</source>
        <translation>Line filter</translation>
    </message>
    <message>
        <source>Tout filtrer</source>
        <translation>Filter all</translation>
    </message>
    <message>
        <source>Cache toutes les lignes de commande et d&apos;heure</source>
        <translation>Hides every command and time line</translation>
    </message>
    <message>
        <source>Ne rien filtrer</source>
        <translation>Filter nothing</translation>
    </message>
    <message>
        <source>Montre toutes les lignes</source>
        <translation>Shows every line</translation>
    </message>
    <message>
        <source>%1 à %2 (%3 fichiers)</source>
        <translation>%1 to %2 (%3 files)</translation>
    </message>
    <message>
        <source>Enregistrement en cours : %1</source>
        <translation>Recording: %1</translation>
    </message>
    <message>
        <source>Texte non trouvé</source>
        <translation>Text not found</translation>
    </message>
</context>
<context>
    <name>maintix::UploadDialog</name>
    <message>
        <source>Téléchargement</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Progression</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>Progression des secteurs</source>
        <translation>Sector progress</translation>
    </message>
    <message>
        <source>Secteur %1/%2</source>
        <translation>Sector %1/%2</translation>
    </message>
    <message>
        <source>Secteur</source>
        <translation>Sector</translation>
    </message>
    <message>
        <source>Transfert</source>
        <translation>Transfer</translation>
    </message>
    <message>
        <source>Vitesse de téléchargement</source>
        <translation>Upload speed</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Attente réveil des éléments du réseau</source>
        <translation>Waiting for the network&apos;s devices to wake up</translation>
    </message>
    <message>
        <source>Le téléchargement n&apos;est possible qu&apos;à 9600 bauds et peut durer plusieurs minutes !</source>
        <translation>The upload is only possible at 9600 baud and may take several minutes!</translation>
    </message>
    <message>
        <source>Choisissez une vitesse de téléchargement puis valider pour commencer la mise à jour</source>
        <translation>Choose an upload speed, then confirm to start the update</translation>
    </message>
    <message>
        <source>Téléchargement à %1 bauds</source>
        <translation>Upload at %1 baud</translation>
    </message>
    <message>
        <source>Mise à jour de %1 v%2 en %3 v%4, veuillez patienter... </source>
        <translation>Updating %1 v%2 to %3 v%4, please wait... </translation>
    </message>
    <message>
        <source>Echec au téléchargement !</source>
        <translation>Upload failed!</translation>
    </message>
    <message>
        <source>%1 octets, %2 octets/s</source>
        <translation>%1 bytes, %2 bytes/s</translation>
    </message>
</context>
<context>
    <name>maintix::WaitDialog</name>
    <message>
        <source>Réseau Zelbus</source>
        <translation>Zelbus network</translation>
    </message>
    <message>
        <source>Activité</source>
        <translation>Activity</translation>
    </message>
    <message>
        <source>Accès aux zones, veuillez patienter...</source>
        <translation>Accessing the zones, please wait...</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>maintix::ZoneEditorDialog</name>
    <message>
        <source>Général</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Conversion raw (x), langue (l), unit (uvb, up, uvv, ut) -&gt; Str (s), Reel (r)</source>
        <translation>Conversion raw (x), language (l), unit (uvb, up, uvv, ut) -&gt; Str (s), Real (r)</translation>
    </message>
    <message>
        <source>s=%1; r=%2</source>
        <translation>s=%1; r=%2</translation>
    </message>
    <message>
        <source>Conversion Raw-&gt;Disp</source>
        <translation>Conversion Raw-&gt;Disp</translation>
    </message>
    <message>
        <source>Conversion Disp(r), langue (l), unit (uvb, up, uvv, ut) -&gt; Raw (x)</source>
        <translation>Conversion Disp(r), language (l), unit (uvb, up, uvv, ut) -&gt; Raw (x)</translation>
    </message>
    <message>
        <source>x=%1</source>
        <translation>x=%1</translation>
    </message>
    <message>
        <source>Conversion Disp-&gt;Raw</source>
        <translation>Conversion Disp-&gt;Raw</translation>
    </message>
    <message>
        <source>Réinitialisation</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Aide</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Adresse hexadécimale</source>
        <translation>Hexadecimal address</translation>
    </message>
    <message>
        <source>Longueur hexadécimale</source>
        <translation>Hexadecimal length</translation>
    </message>
    <message>
        <source>Adresse</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Longueur</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>Autres désignations</source>
        <translation>Other names</translation>
    </message>
    <message>
        <source>Choix de la langue</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Texte descriptif de la fonction</source>
        <translation>Description of the function</translation>
    </message>
    <message>
        <source>Valeur brute de reset</source>
        <translation>Raw reset value</translation>
    </message>
    <message>
        <source>Aucune</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Valeur fixe</source>
        <translation>Fixed value</translation>
    </message>
    <message>
        <source>Année/mois</source>
        <translation>Year/month</translation>
    </message>
    <message>
        <source>Jour/Heure</source>
        <translation>Day/hour</translation>
    </message>
    <message>
        <source>Min/Sec</source>
        <translation>Min/sec</translation>
    </message>
    <message>
        <source>Valeur fixe de reset</source>
        <translation>Fixed reset value</translation>
    </message>
    <message>
        <source>Valeur fixe hexadécimale</source>
        <translation>Hexadecimal fixed value</translation>
    </message>
    <message>
        <source>Editeur de zone pour %1</source>
        <translation>Zone editor for %1</translation>
    </message>
</context>
<context>
    <name>maintix::ZoneListView</name>
    <message>
        <source>Zones</source>
        <translation>Zones</translation>
    </message>
    <message>
        <source>Valeur</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Valeur brute</source>
        <translation>Raw value</translation>
    </message>
    <message>
        <source>Zone</source>
        <translation>Zone</translation>
    </message>
    <message>
        <source>Adresse</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Longueur</source>
        <translation>Length</translation>
    </message>
</context>
</TS>
