<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr">
<context>
    <name></name>
    <message id="Driver série version ">
        <source></source>
        <translation>Serial driver version </translation>
    </message>
    <message id="Driver USB version ">
        <source></source>
        <translation>USB driver version </translation>
    </message>
    <message id="Ouvrir base...">
        <source></source>
        <translation>Open database...</translation>
    </message>
    <message id="Enregistrer base...">
        <source></source>
        <translation>Save database...</translation>
    </message>
    <message id="Enregistrer base sous...">
        <source></source>
        <translation>Save database as...</translation>
    </message>
    <message id="Fermer base">
        <source></source>
        <translation>Close database</translation>
    </message>
    <message id="Ouvrir trace...">
        <source></source>
        <translation>Open trace...</translation>
    </message>
    <message id="Enregistrer diagnostic...">
        <source></source>
        <translation>Save diagnosis...</translation>
    </message>
    <message id="Enregistrer diagnostic sous...">
        <source></source>
        <translation>Save diagnosis as...</translation>
    </message>
    <message id="Fermer trace">
        <source></source>
        <translation>Close trace</translation>
    </message>
    <message id="ce n'est pas un port série">
        <source></source>
        <translation>not a serial port</translation>
    </message>
    <message id="Impossible d'ouvrir le Presse-papiers">
        <source></source>
        <translation>Cannot open the clipboard</translation>
    </message>
    <message id="Base de donnée verrouillée ou protégée, ouverture en lecture seule.">
        <source></source>
        <translation>Database locked or protected, opened read-only.</translation>
    </message>
    <message id="objet attendu">
        <source></source>
        <translation>object expected</translation>
    </message>
    <message id="champ inconnu">
        <source></source>
        <translation>unknown field</translation>
    </message>
    <message id="champ manquant">
        <source></source>
        <translation>missing field</translation>
    </message>
    <message id="valeur autre que {}">
        <source></source>
        <translation>value other than {}</translation>
    </message>
    <message id="booléen attendu">
        <source></source>
        <translation>boolean expected</translation>
    </message>
    <message id="liste attendue">
        <source></source>
        <translation>list expected</translation>
    </message>
    <message id="texte de plus de {} caractères">
        <source></source>
        <translation>text longer than {} characters</translation>
    </message>
    <message id="texte base64 attendu">
        <source></source>
        <translation>base64 text expected</translation>
    </message>
    <message id="base64 incorrect">
        <source></source>
        <translation>invalid base64</translation>
    </message>
    <message id="{} : {}">
        <source></source>
        <translation>{}: {}</translation>
    </message>
    <message id="base">
        <source></source>
        <translation>database</translation>
    </message>
    <message id="entier attendu">
        <source></source>
        <translation>integer expected</translation>
    </message>
    <message id="valeur hors de {}..{}">
        <source></source>
        <translation>value outside {}..{}</translation>
    </message>
    <message id="texte attendu">
        <source></source>
        <translation>text expected</translation>
    </message>
    <message id="texte ou liste de lignes attendu">
        <source></source>
        <translation>text or list of lines expected</translation>
    </message>
    <message id="caractère absent du jeu Windows-1252">
        <source></source>
        <translation>character not in the Windows-1252 set</translation>
    </message>
    <message id="champ en double">
        <source></source>
        <translation>duplicate field</translation>
    </message>
    <message id="canal hors de {}..{} (grisé : {}..{})">
        <source></source>
        <translation>channel outside {}..{} (greyed out: {}..{})</translation>
    </message>
    <message id="JSON incorrect : {}">
        <source></source>
        <translation>Invalid JSON: {}</translation>
    </message>
    <message id="version {} attendue">
        <source></source>
        <translation>version {} expected</translation>
    </message>
    <message id="Valeur de propriété incorrecte">
        <source></source>
        <translation>Invalid property value</translation>
    </message>
    <message id="Erreur de lecture du flux">
        <source></source>
        <translation>Stream read error</translation>
    </message>
    <message id="{} (fichier {}, octet {})">
        <source></source>
        <translation>{} (file {}, byte {})</translation>
    </message>
    <message id="Impossible d'ouvrir le fichier %s. %s">
        <source></source>
        <translation>Cannot open the file %s. %s</translation>
    </message>
    <message id="La base de données est d'une version ancienne, elle sera convertie par l'application, voulez-vous continuer ?">
        <source></source>
        <translation>The database is from an older version; the application will convert it. Do you want to continue?</translation>
    </message>
    <message id="Base de données de version trop récente, veuillez-mettre à jour l'application !">
        <source></source>
        <translation>The database is from a newer version; please update the application!</translation>
    </message>
    <message id="Opération annulée par l'utilisateur !">
        <source></source>
        <translation>Operation cancelled by the user!</translation>
    </message>
    <message id="Impossible de créer le fichier %s. %s">
        <source></source>
        <translation>Cannot create the file %s. %s</translation>
    </message>
    <message id="erreur">
        <source></source>
        <translation>error</translation>
    </message>
    <message id="Erreur lors de la vérification du fichier. Le fichier est endommagé.">
        <source></source>
        <translation>Error while verifying the file. The file is damaged.</translation>
    </message>
    <message id="Erreur lors du contrôle du fichier. Le fichier est endommagé.">
        <source></source>
        <translation>Error while checking the file. The file is damaged.</translation>
    </message>
    <message id="Le CHK à la ligne %d est incorrect ! chargement du fichier stoppé">
        <source></source>
        <translation>The CHK on line %d is wrong! File loading stopped</translation>
    </message>
    <message id="tentative d'écriture hors de la zone">
        <source></source>
        <translation>attempt to write outside the zone</translation>
    </message>
    <message id="L'adresse %s n'est pas accessible">
        <source></source>
        <translation>Address %s is not accessible</translation>
    </message>
    <message id="La zone spécifiée depasse la taille accessible">
        <source></source>
        <translation>The specified zone exceeds the accessible size</translation>
    </message>
    <message id="Image, ligne {} : {}">
        <source></source>
        <translation>Image, line {}: {}</translation>
    </message>
    <message id="enregistrement S incorrect">
        <source></source>
        <translation>invalid S record</translation>
    </message>
    <message id="enregistrement Intel HEX incorrect">
        <source></source>
        <translation>invalid Intel HEX record</translation>
    </message>
    <message id="adresse étendue incorrecte">
        <source></source>
        <translation>invalid extended address</translation>
    </message>
    <message id="type d'enregistrement {:02X} inconnu">
        <source></source>
        <translation>unknown record type {:02X}</translation>
    </message>
    <message id="Format d'image inconnu : fichier S-record ou Intel HEX attendu, ou binaire avec une adresse de base">
        <source></source>
        <translation>Unknown image format: S-record or Intel HEX file expected, or binary with a base address</translation>
    </message>
    <message id="Impossible d'ouvrir le fichier {}. {}">
        <source></source>
        <translation>Cannot open the file {}. {}</translation>
    </message>
    <message id="L'image ne contient aucune donnée">
        <source></source>
        <translation>The image contains no data</translation>
    </message>
    <message id="Le format {} s'arrête à l'adresse {:06X}h ; l'image va jusqu'à l'adresse {:06X}h">
        <source></source>
        <translation>The {} format ends at address {:06X}h; the image goes up to address {:06X}h</translation>
    </message>
    <message id="Fichier endommagé ou incorrect">
        <source></source>
        <translation>Damaged or invalid file</translation>
    </message>
    <message id="Impossible de lire le fichier %s. %s">
        <source></source>
        <translation>Cannot read the file %s. %s</translation>
    </message>
    <message id="Entête de fichier endommagée ou incorrecte">
        <source></source>
        <translation>Damaged or invalid file header</translation>
    </message>
    <message id="Fichier %s non trouvé">
        <source></source>
        <translation>File %s not found</translation>
    </message>
    <message id="Ce n'est pas un fichier.">
        <source></source>
        <translation>Not a file.</translation>
    </message>
    <message id="La valeur de {} ne peut contenir ni {} ni saut de ligne">
        <source></source>
        <translation>The value of {} cannot contain {} nor a line break</translation>
    </message>
    <message id="Ligne {} du programme : caractère de contrôle">
        <source></source>
        <translation>Program line {}: control character</translation>
    </message>
    <message id="Impossible de créer le fichier {}. {}">
        <source></source>
        <translation>Cannot create the file {}. {}</translation>
    </message>
    <message id="Ligne {} du programme : {}">
        <source></source>
        <translation>Program line {}: {}</translation>
    </message>
    <message id="enregistrement incorrect">
        <source></source>
        <translation>invalid record</translation>
    </message>
    <message id="enregistrement S{}, que le téléchargement n'envoie pas">
        <source></source>
        <translation>S{} record, which the upload does not send</translation>
    </message>
    <message id="adresse étendue, que le téléchargement ignore">
        <source></source>
        <translation>extended address, which the upload ignores</translation>
    </message>
    <message id="L'image dépasse l'espace d'adresses de 4 Go">
        <source></source>
        <translation>The image exceeds the 4 GB address space</translation>
    </message>
    <message id="L'adresse {:06X}h est donnée deux fois">
        <source></source>
        <translation>Address {:06X}h is given twice</translation>
    </message>
    <message id="un fichier ou un dossier n'est pas un port (un port série commence par /dev/, tout autre nom désigne une interface USB)">
        <source></source>
        <translation>a file or a folder is not a port (a serial port starts with /dev/, any other name designates a USB interface)</translation>
    </message>
    <message id="réglages de la ligne refusés">
        <source></source>
        <translation>line settings refused</translation>
    </message>
    <message id="Liaison déjà ouverte">
        <source></source>
        <translation>Link already open</translation>
    </message>
    <message id="Erreur d'ouverture du port">
        <source></source>
        <translation>Error opening the port</translation>
    </message>
    <message id="Handle de port invalide.">
        <source></source>
        <translation>Invalid port handle.</translation>
    </message>
    <message id="Impossible de créer le thread de lecture">
        <source></source>
        <translation>Cannot create the read thread</translation>
    </message>
    <message id="{} : {} : {}">
        <source></source>
        <translation>{}: {}: {}</translation>
    </message>
    <message id="Pieds">
        <source></source>
        <translation>Feet</translation>
    </message>
    <message id="Mètres">
        <source></source>
        <translation>Metres</translation>
    </message>
    <message id="Noeuds">
        <source></source>
        <translation>Knots</translation>
    </message>
    <message id="{} (Création de liste)">
        <source></source>
        <translation>{} (List creation)</translation>
    </message>
    <message id="Non réponse sous-canal en lecture">
        <source></source>
        <translation>No sub-channel answer on read</translation>
    </message>
    <message id="Non réponse sous-canal en écriture">
        <source></source>
        <translation>No sub-channel answer on write</translation>
    </message>
    <message id="Le port de communication choisi n'est pas compatible avec le protocole Zelbus">
        <source></source>
        <translation>The chosen communication port is not compatible with the Zelbus protocol</translation>
    </message>
    <message id="Obtention d'adresse afficheur impossible">
        <source></source>
        <translation>Cannot obtain a display address</translation>
    </message>
    <message id="La version de driver doit être supérieure ou égale à %s">
        <source></source>
        <translation>The driver version must be %s or later</translation>
    </message>
    <message id="Enumération des afficheurs programmables %2.2d%%">
        <source></source>
        <translation>Enumerating programmable displays %2.2d%%</translation>
    </message>
    <message id="Enumération des capteurs programmables %2.2d%%">
        <source></source>
        <translation>Enumerating programmable sensors %2.2d%%</translation>
    </message>
    <message id="Erreur dans l'énumération des ports">
        <source></source>
        <translation>Error while enumerating the ports</translation>
    </message>
    <message id="Echec de la trame ECR à l'adresse %4.4xh!">
        <source></source>
        <translation>ECR frame failed at address %4.4xh!</translation>
    </message>
    <message id="Echec à la mise en veille du réseau !">
        <source></source>
        <translation>Failed to put the network to sleep!</translation>
    </message>
    <message id="Echec au passage en mode téléchargement !">
        <source></source>
        <translation>Failed to enter upload mode!</translation>
    </message>
    <message id="Echec de la trame MSP !">
        <source></source>
        <translation>MSP frame failed!</translation>
    </message>
    <message id="Echec du test de qualité de liaison !">
        <source></source>
        <translation>Link quality test failed!</translation>
    </message>
    <message id="Echec de la trame UPT !">
        <source></source>
        <translation>UPT frame failed!</translation>
    </message>
    <message id="Echec de la trame UPP !">
        <source></source>
        <translation>UPP frame failed!</translation>
    </message>
    <message id="Echec de la trame RST !">
        <source></source>
        <translation>RST frame failed!</translation>
    </message>
    <message id="Erreur à la lecture du fichier : ">
        <source></source>
        <translation>Error reading the file: </translation>
    </message>
    <message id="Impossible d'effacer la flash de l'OKA">
        <source></source>
        <translation>Cannot erase the OKA flash</translation>
    </message>
    <message id="Echec d'écriture à l'adresse : ">
        <source></source>
        <translation>Write failed at address: </translation>
    </message>
    <message id="Impossible de basculer l'Interface USB en mode esclave">
        <source></source>
        <translation>Cannot switch the USB Interface to slave mode</translation>
    </message>
    <message id="Impossible de communiquer avec l'interface Zelbus USB">
        <source></source>
        <translation>Cannot communicate with the Zelbus USB interface</translation>
    </message>
    <message id="Le port de communication ne répond plus">
        <source></source>
        <translation>The communication port no longer responds</translation>
    </message>
    <message id="Impossible de basculer l'Interface USB en maitre">
        <source></source>
        <translation>Cannot switch the USB Interface to master mode</translation>
    </message>
    <message id="Fichier incompatible !">
        <source></source>
        <translation>Incompatible file!</translation>
    </message>
    <message id="Echec de la trame UPS !">
        <source></source>
        <translation>UPS frame failed!</translation>
    </message>
    <message id="ATTENTION, la mise à jour à 9600 bauds va durée approximativement 50 minutes !">
        <source></source>
        <translation>WARNING, the update at 9600 baud will take about 50 minutes!</translation>
    </message>
    <message id="Ce téléchargement nécessite une Interface USB V2.9 (ou ultérieure).">
        <source></source>
        <translation>This upload requires a USB Interface V2.9 (or later).</translation>
    </message>
    <message id="Le logiciel bootloader du produit est défectueux.">
        <source></source>
        <translation>The product&apos;s bootloader software is faulty.</translation>
    </message>
    <message id="Vitesse de téléchargement %d bauds non prise en charge (9600, 19200, 38400, 57600 ou 115200)">
        <source></source>
        <translation>Upload speed of %d baud not supported (9600, 19200, 38400, 57600 or 115200)</translation>
    </message>
    <message id="Temps de réveil de %d s hors limites (de 3 à 255 s)">
        <source></source>
        <translation>Wake-up time of %d s out of range (3 to 255 s)</translation>
    </message>
    <message id="Mise à jour impossible sur un snapshot rejoué">
        <source></source>
        <translation>Cannot update on a replayed snapshot</translation>
    </message>
    <message id="Le fichier %s n'est pas un micrologiciel de l'interface USB (identifiant %d au lieu de %d)">
        <source></source>
        <translation>The file %s is not a USB interface firmware (identifier %d instead of %d)</translation>
    </message>
    <message id="Mise à jour interrompue ; liaison revenue à 9600 bauds">
        <source></source>
        <translation>Update interrupted; link back at 9600 baud</translation>
    </message>
    <message id="Mise à jour interrompue avant d'avoir touché le bus">
        <source></source>
        <translation>Update interrupted before touching the bus</translation>
    </message>
    <message id=", instrument redémarré sur son programme d'avant">
        <source></source>
        <translation>, instrument restarted on its previous program</translation>
    </message>
    <message id=", instrument resté dans son chargeur de démarrage : relancez la mise à jour">
        <source></source>
        <translation>, instrument left in its boot loader: restart the update</translation>
    </message>
    <message id=", réseau réveillé">
        <source></source>
        <translation>, network woken up</translation>
    </message>
    <message id="Enumération des canaux %2.2d%%">
        <source></source>
        <translation>Enumerating channels %2.2d%%</translation>
    </message>
    <message id="Le maitre n'a pas été neutralisé">
        <source></source>
        <translation>The master was not silenced</translation>
    </message>
    <message id="Recherche d'instrument programmable à l'adresse 0">
        <source></source>
        <translation>Searching for a programmable instrument at address 0</translation>
    </message>
    <message id="Un maître est actif sur le bus : le PC ne peut pas énumérer le réseau sans le neutraliser">
        <source></source>
        <translation>A master is active on the bus: the PC cannot enumerate the network without silencing it</translation>
    </message>
    <message id="Numéro de sous-canal invalide">
        <source></source>
        <translation>Invalid sub-channel number</translation>
    </message>
    <message id="Code de sous-canal invalide">
        <source></source>
        <translation>Invalid sub-channel code</translation>
    </message>
    <message id="Valeur incorrecte du pointeur de %s">
        <source></source>
        <translation>Invalid pointer value for %s</translation>
    </message>
    <message id="Valeur incorrecte de %s (%d au lieu de %d)">
        <source></source>
        <translation>Invalid value of %s (%d instead of %d)</translation>
    </message>
    <message id="Valeur incorrecte du pointeur de source %4.4xh">
        <source></source>
        <translation>Invalid source pointer value %4.4xh</translation>
    </message>
    <message id="Valeur incorrecte du pointeur de destination %4.4xh">
        <source></source>
        <translation>Invalid destination pointer value %4.4xh</translation>
    </message>
    <message id="Copie incorrecte de %s">
        <source></source>
        <translation>Incorrect copy of %s</translation>
    </message>
    <message id="Canal répondeur déja utilisé">
        <source></source>
        <translation>Talker channel already in use</translation>
    </message>
    <message id="Unité interdite pour ce canal !">
        <source></source>
        <translation>Unit not allowed for this channel!</translation>
    </message>
    <message id="Bibliothèque D2XX « {} » non chargée : {}">
        <source></source>
        <translation>D2XX library &quot;{}&quot; not loaded: {}</translation>
    </message>
    <message id="Bibliothèque D2XX « {} » incomplète : {} absent">
        <source></source>
        <translation>D2XX library &quot;{}&quot; incomplete: {} missing</translation>
    </message>
    <message id="FT_SetEventNotification : la lecture ne peut démarrer">
        <source></source>
        <translation>FT_SetEventNotification: reading cannot start</translation>
    </message>
    <message id="Une erreur s'est produite lors de la communication : Débordement du buffer de lecture">
        <source></source>
        <translation>An error occurred during communication: read buffer overflow</translation>
    </message>
    <message id="Veuillez relancer l'application">
        <source></source>
        <translation>Please restart the application</translation>
    </message>
    <message id="Le fichier {} n'est pas une trace zelbus">
        <source></source>
        <translation>The file {} is not a zelbus trace</translation>
    </message>
    <message id="Fichier de trace endommagé : {}">
        <source></source>
        <translation>Damaged trace file: {}</translation>
    </message>
    <message id="Fichier de trace trop grand : {} (plus de {} Mo de texte, davantage qu'une heure d'enregistrement)">
        <source></source>
        <translation>Trace file too large: {} (more than {} MB of text, over an hour of recording)</translation>
    </message>
    <message id="Impossible de lire le fichier {}. {}">
        <source></source>
        <translation>Cannot read the file {}. {}</translation>
    </message>
    <message id="Impossible de créer une trace dans le dossier {}. {}">
        <source></source>
        <translation>Cannot create a trace in the folder {}. {}</translation>
    </message>
    <message id="Impossible d'écrire le fichier {}. {}">
        <source></source>
        <translation>Cannot write the file {}. {}</translation>
    </message>
    <message id="Date indisponible">
        <source></source>
        <translation>Date unavailable</translation>
    </message>
    <message id="{} jours {} heures {} minutes {}">
        <source></source>
        <translation>{} days {} hours {} minutes {}</translation>
    </message>
    <message id="Aucune demande de mise à jour {} de firmware">
        <source></source>
        <translation>No {} firmware update requested</translation>
    </message>
    <message id="{} % d'échec de mise à jour {} de firmware (sur {} téléchargement(s))">
        <source></source>
        <translation>{} % of {} firmware updates failed (out of {} upload(s))</translation>
    </message>
    <message id="T° : {}°C  NbCollision : {}  NbPerteEcho : {}">
        <source></source>
        <translation>T°: {}°C  Collisions: {}  Echo losses: {}</translation>
    </message>
    <message id="Identifiant n°{} Version {}.{}">
        <source></source>
        <translation>ID {} Version {}.{}</translation>
    </message>
    <message id="{} du {}">
        <source></source>
        <translation>{}, built {}</translation>
    </message>
    <message id="Date de fabrication: {}">
        <source></source>
        <translation>Manufacturing date: {}</translation>
    </message>
    <message id="de fonctionnement cumulé">
        <source></source>
        <translation>of total running time</translation>
    </message>
    <message id="Date de la dernière réinitialisation : {}">
        <source></source>
        <translation>Date of the last reset: {}</translation>
    </message>
    <message id="partielle">
        <source></source>
        <translation>partial</translation>
    </message>
    <message id="totale">
        <source></source>
        <translation>full</translation>
    </message>
    <message id="{} mise(s) sous tension depuis la dernière réinitialisation">
        <source></source>
        <translation>{} power-up(s) since the last reset</translation>
    </message>
    <message id="de fonctionnement depuis la dernière réinitialisation">
        <source></source>
        <translation>of running time since the last reset</translation>
    </message>
    <message id="Lecture en cours...  ({})">
        <source></source>
        <translation>Reading...  ({})</translation>
    </message>
    <message id="Ecriture en cours...  ({})">
        <source></source>
        <translation>Writing...  ({})</translation>
    </message>
    <message id="Lecture de la zone %s d'adresse %4.4x...">
        <source></source>
        <translation>Reading zone %s at address %4.4x...</translation>
    </message>
    <message id="Initialisation de la zone %s d'adresse %4.4x...">
        <source></source>
        <translation>Resetting zone %s at address %4.4x...</translation>
    </message>
    <message id="Vous devez saisir un SSID compris entre 4 et 31 caractères.">
        <source></source>
        <translation>You must enter an SSID of 4 to 31 characters.</translation>
    </message>
    <message id="Vous devez saisir une clé comprise entre 8 et 63 caractères.">
        <source></source>
        <translation>You must enter a key of 8 to 63 characters.</translation>
    </message>
    <message id="AVERTISSEMENT : le formatage supprimera toutes les données sur la SD-CARD.">
        <source></source>
        <translation>WARNING: formatting will delete all the data on the SD card.</translation>
    </message>
    <message id="Sélectionnez OK pour formater la SD-CARD ou ANNULER pour abandonner.">
        <source></source>
        <translation>Select OK to format the SD card or CANCEL to abort.</translation>
    </message>
    <message id="AVERTISSEMENT : L'initialisation NMEA supprimera la configuration actuelle de votre périphérique NMEA.">
        <source></source>
        <translation>WARNING: the NMEA initialisation will delete the current configuration of your NMEA device.</translation>
    </message>
    <message id="Sélectionnez OK pour démarrer l'initialisation NMEA ou ANNULER pour abandonner.">
        <source></source>
        <translation>Select OK to start the NMEA initialisation or CANCEL to abort.</translation>
    </message>
    <message id="AVERTISSEMENT : Cette procédure va recharger la configuration par défaut dans le périphérique WiFi.">
        <source></source>
        <translation>WARNING: this procedure will reload the default configuration into the WiFi device.</translation>
    </message>
    <message id="Sélectionnez OK pour démarrer l'initialisation ou ANNULER pour abandonner.">
        <source></source>
        <translation>Select OK to start the initialisation or CANCEL to abort.</translation>
    </message>
    <message id="valeur « {} » : un nombre de {} à {} est attendu">
        <source></source>
        <translation>value &quot;{}&quot;: a number from {} to {} is expected</translation>
    </message>
    <message id="protocole « {} » inconnu : udp, tcp, secure, tcp-client, http, ou 0 à 31">
        <source></source>
        <translation>unknown protocol &quot;{}&quot;: udp, tcp, secure, tcp-client, http, or 0 to 31</translation>
    </message>
    <message id="valeur « {} » : {} attendu">
        <source></source>
        <translation>value &quot;{}&quot;: {} expected</translation>
    </message>
    <message id="valeur « {} » : on ou off attendu">
        <source></source>
        <translation>value &quot;{}&quot;: on or off expected</translation>
    </message>
    <message id="Erreur. Valeur %d non autorisée">
        <source></source>
        <translation>Error. Value %d not allowed</translation>
    </message>
    <message id="nœud {:03d} : l'instrument ID {}, version {}.{} n'est pas dans la base de données">
        <source></source>
        <translation>node {:03d}: instrument ID {}, version {}.{} is not in the database</translation>
    </message>
    <message id="nœud {:03d} : aucun instrument ne répond">
        <source></source>
        <translation>node {:03d}: no instrument answers</translation>
    </message>
    <message id="bateau : {} ({} bauds)">
        <source></source>
        <translation>boat: {} ({} baud)</translation>
    </message>
    <message id="PC maître du bus">
        <source></source>
        <translation>PC master of the bus</translation>
    </message>
    <message id="snapshot : {} (PC maître du bus)">
        <source></source>
        <translation>snapshot: {} (PC master of the bus)</translation>
    </message>
    <message id="snapshot : {} (PC esclave à l'adresse {:02X}h)">
        <source></source>
        <translation>snapshot: {} (PC slave at address {:02X}h)</translation>
    </message>
    <message id="attention : {} est un adaptateur USB FTDI, qui ne transmet pas le neuvième bit de chaque octet ; utilisez un port série natif ou l'interface USB Zelbus">
        <source></source>
        <translation>warning: {} is an FTDI USB adapter, which does not carry the ninth bit of each byte; use a native serial port or the Zelbus USB interface</translation>
    </message>
    <message id="Interface USB Zelbus v{}">
        <source></source>
        <translation>Zelbus USB interface v{}</translation>
    </message>
    <message id=" -Tension bus faible-">
        <source></source>
        <translation> -Low bus voltage-</translation>
    </message>
    <message id="Serial PC-Driver v{}">
        <source></source>
        <translation>Serial PC-Driver v{}</translation>
    </message>
    <message id="Afficheur">
        <source></source>
        <translation>Display</translation>
    </message>
    <message id="Canal inconnu..{:04x}">
        <source></source>
        <translation>Unknown channel..{:04x}</translation>
    </message>
    <message id="Instrument inconnu">
        <source></source>
        <translation>Unknown instrument</translation>
    </message>
    <message id="Ecriture de la zone %s d'adresse %4.4x...">
        <source></source>
        <translation>Writing zone %s at address %4.4x...</translation>
    </message>
    <message id="ces réglages sont ceux d'un instrument ID {} ({} v{}), pas de cet instrument ID {} ({}) : rien n'est lu ni écrit">
        <source></source>
        <translation>these settings belong to an instrument ID {} ({} v{}), not to this instrument ID {} ({}): nothing is read or written</translation>
    </message>
    <message id="zone au-delà de l'adresse FFFFh">
        <source></source>
        <translation>zone beyond address FFFFh</translation>
    </message>
    <message id="valeur au-delà d'une zone d'un mot (0..65535)">
        <source></source>
        <translation>value beyond a one-word zone (0..65535)</translation>
    </message>
    <message id="mot {:04X}h déjà dans zones[{}]">
        <source></source>
        <translation>word {:04X}h already in zones[{}]</translation>
    </message>
    <message id="objet JSON attendu">
        <source></source>
        <translation>JSON object expected</translation>
    </message>
    <message id="« {} » attendu : ce n'est pas un fichier de réglages d'instrument">
        <source></source>
        <translation>“{}” expected: this is not an instrument settings file</translation>
    </message>
    <message id="Fichier de réglages {} : {}">
        <source></source>
        <translation>Settings file {}: {}</translation>
    </message>
    <message id="plus de {} octets, trop pour des réglages">
        <source></source>
        <translation>more than {} bytes, too much for settings</translation>
    </message>
    <message id="zone absente de la base de l'instrument, non écrite">
        <source></source>
        <translation>zone missing from the instrument&apos;s database, not written</translation>
    </message>
    <message id="longueur {} dans la base de l'instrument, {} dans le fichier, non écrite">
        <source></source>
        <translation>length {} in the instrument&apos;s database, {} in the file, not written</translation>
    </message>
    <message id="illisible">
        <source></source>
        <translation>unreadable</translation>
    </message>
    <message id="comparaison interrompue : l'instrument ne répond plus (****)">
        <source></source>
        <translation>comparison interrupted: the instrument no longer answers (****)</translation>
    </message>
    <message id="comparaison annulée">
        <source></source>
        <translation>comparison cancelled</translation>
    </message>
    <message id="{} zone(s) illisible(s) (!!!!), l'instrument n'a pas confirmé l'adresse">
        <source></source>
        <translation>{} unreadable zone(s) (!!!!), the instrument did not confirm the address</translation>
    </message>
    <message id="{} : écrite et relue">
        <source></source>
        <translation>{} : written and read back</translation>
    </message>
    <message id="{} : ÉCHEC, l'instrument relit {}">
        <source></source>
        <translation>{} : FAILED, the instrument reads back {}</translation>
    </message>
    <message id="{} : ÉCHEC {} ({})">
        <source></source>
        <translation>{} : FAILED {} ({})</translation>
    </message>
    <message id=" : rien n'est écrit">
        <source></source>
        <translation> : nothing is written</translation>
    </message>
    <message id="aucune différence : rien à écrire">
        <source></source>
        <translation>no difference: nothing to write</translation>
    </message>
    <message id="aucune valeur à écrire">
        <source></source>
        <translation>no value to write</translation>
    </message>
    <message id="restauration abandonnée">
        <source></source>
        <translation>restore abandoned</translation>
    </message>
    <message id="restauration interrompue : l'instrument ne répond plus (****)">
        <source></source>
        <translation>restore interrupted: the instrument no longer answers (****)</translation>
    </message>
    <message id="restauration annulée">
        <source></source>
        <translation>restore cancelled</translation>
    </message>
    <message id="restauration : {} zone(s) en échec">
        <source></source>
        <translation>restore: {} zone(s) failed</translation>
    </message>
    <message id="{} zone(s) écrite(s) et relue(s)">
        <source></source>
        <translation>{} zone(s) written and read back</translation>
    </message>
    <message id="lecture du fichier">
        <source></source>
        <translation>reading the file</translation>
    </message>
    <message id="effacement de la flash de l'interface">
        <source></source>
        <translation>erasing the interface&apos;s flash</translation>
    </message>
    <message id="écriture de la flash de l'interface">
        <source></source>
        <translation>writing the interface&apos;s flash</translation>
    </message>
    <message id="fin de l'écriture de la flash de l'interface">
        <source></source>
        <translation>finishing the writing of the interface&apos;s flash</translation>
    </message>
    <message id="vérification du fichier et des réglages">
        <source></source>
        <translation>checking the file and the settings</translation>
    </message>
    <message id="accès au bus">
        <source></source>
        <translation>access to the bus</translation>
    </message>
    <message id="confirmation de la mise à jour totale">
        <source></source>
        <translation>confirmation of the total update</translation>
    </message>
    <message id="mise en veille du réseau">
        <source></source>
        <translation>putting the network to sleep</translation>
    </message>
    <message id="passage en mode téléchargement">
        <source></source>
        <translation>switching to download mode</translation>
    </message>
    <message id="passage à %d bauds">
        <source></source>
        <translation>switching to %d baud</translation>
    </message>
    <message id="test de qualité de liaison">
        <source></source>
        <translation>link quality test</translation>
    </message>
    <message id="contrôle du secteur %d/%d">
        <source></source>
        <translation>checking sector %d/%d</translation>
    </message>
    <message id="écriture du secteur %d/%d">
        <source></source>
        <translation>writing sector %d/%d</translation>
    </message>
    <message id="effacement de la zone du programme">
        <source></source>
        <translation>erasing the program zone</translation>
    </message>
    <message id="ouverture de la zone du programme">
        <source></source>
        <translation>opening the program zone</translation>
    </message>
    <message id="écriture du programme">
        <source></source>
        <translation>writing the program</translation>
    </message>
    <message id="redémarrage de l'instrument">
        <source></source>
        <translation>restarting the instrument</translation>
    </message>
    <message id="Instrument : {} (ID {}, nœud {:03d})">
        <source></source>
        <translation>Instrument: {} (ID {}, node {:03d})</translation>
    </message>
    <message id="Fichier : {} (version {})">
        <source></source>
        <translation>File: {} (version {})</translation>
    </message>
    <message id="Version : {} avant, {} après le redémarrage">
        <source></source>
        <translation>Version: {} before, {} after the restart</translation>
    </message>
    <message id="Version : {} avant, inconnue après (l'instrument n'a pas donné son identité)">
        <source></source>
        <translation>Version: {} before, unknown after (the instrument gave no identity)</translation>
    </message>
    <message id="Vitesse : {} bauds">
        <source></source>
        <translation>Speed: {} baud</translation>
    </message>
    <message id="Secteurs réécrits : {} ; laissés tels quels : {} (sur {})">
        <source></source>
        <translation>Sectors rewritten: {}; left as they were: {} (of {})</translation>
    </message>
    <message id="Octets envoyés : {}">
        <source></source>
        <translation>Bytes sent: {}</translation>
    </message>
    <message id="Durée : {}, pour {} de trames sur le fil">
        <source></source>
        <translation>Duration: {}, for {} of frames on the wire</translation>
    </message>
    <message id="Durée : {}">
        <source></source>
        <translation>Duration: {}</translation>
    </message>
    <message id="Mise à jour réussie">
        <source></source>
        <translation>Update succeeded</translation>
    </message>
    <message id="Mise à jour interrompue : {}">
        <source></source>
        <translation>Update stopped: {}</translation>
    </message>
    <message id="Echec à l'étape : {}">
        <source></source>
        <translation>Failed at the step: {}</translation>
    </message>
    <message id="Erreur : {}">
        <source></source>
        <translation>Error: {}</translation>
    </message>
    <message id="Le réseau n'a pas été mis en veille">
        <source></source>
        <translation>The network was not put to sleep</translation>
    </message>
    <message id="Liaison revenue à 9600 bauds ; le réseau a eu son temps de réveil">
        <source></source>
        <translation>Link back at 9600 baud; the network had its wake-up time</translation>
    </message>
    <message id="Liaison non revenue à 9600 bauds : le port ne répond plus">
        <source></source>
        <translation>Link not back at 9600 baud: the port no longer answers</translation>
    </message>
    <message id="Historique des mises à jour {} non écrit : {}">
        <source></source>
        <translation>Update history {} not written: {}</translation>
    </message>
    <message id="la ligne à ajouter en contient plusieurs">
        <source></source>
        <translation>the line to add holds several</translation>
    </message>
    <message id="écriture incomplète (disque plein ?)">
        <source></source>
        <translation>incomplete write (disk full?)</translation>
    </message>
    <message id="le port ne s'ouvre pas">
        <source></source>
        <translation>the port does not open</translation>
    </message>
    <message id="Aucune activité sur le bus en {} s">
        <source></source>
        <translation>No activity on the bus in {} s</translation>
    </message>
    <message id="Vérifiez le câblage et l'alimentation du bus, et qu'un afficheur maître tourne ; sans afficheur maître, le PC peut être le maître">
        <source></source>
        <translation>Check the wiring and the power of the bus, and that a master display runs; without a master display, the PC can be the master</translation>
    </message>
    <message id="Activité sur le bus : {} mots en {} s">
        <source></source>
        <translation>Activity on the bus: {} words in {} s</translation>
    </message>
    <message id="Aucun appel du maître : aucun mot n'a son neuvième bit">
        <source></source>
        <translation>No call from the master: no word has its ninth bit</translation>
    </message>
    <message id="Le port ne rend pas le neuvième bit ; utilisez un port série natif (UART 16550) ou l'interface USB Zelbus">
        <source></source>
        <translation>The port does not give the ninth bit back; use a native serial port (16550 UART) or the Zelbus USB interface</translation>
    </message>
    <message id="Appels du maître : {} adresses appelées">
        <source></source>
        <translation>Calls from the master: {} addresses called</translation>
    </message>
    <message id="Pas d'adresse obtenue : {}">
        <source></source>
        <translation>No address obtained: {}</translation>
    </message>
    <message id="Le maître n'a pas d'adresse libre à donner, ou les réponses du PC ne lui parviennent pas : vérifiez le câblage dans les deux sens">
        <source></source>
        <translation>The master has no free address to give, or the PC&apos;s replies do not reach it: check the wiring both ways</translation>
    </message>
    <message id="Adresse obtenue : {}">
        <source></source>
        <translation>Address obtained: {}</translation>
    </message>
    <message id="Écoute du bus sur {}">
        <source></source>
        <translation>Listening to the bus on {}</translation>
    </message>
    <message id="Corrigez d'abord ce que disent les lignes ci-dessus">
        <source></source>
        <translation>First fix what the lines above say</translation>
    </message>
    <message id="L'interface USB attend dans son chargeur d'amorçage">
        <source></source>
        <translation>The USB interface waits in its boot loader</translation>
    </message>
    <message id="Rechargez son micrologiciel : zelbus fw box-update">
        <source></source>
        <translation>Load its firmware again: zelbus fw box-update</translation>
    </message>
    <message id="Vérifiez le nom du port">
        <source></source>
        <translation>Check the port&apos;s name</translation>
    </message>
    <message id="Port {}">
        <source></source>
        <translation>Port {}</translation>
    </message>
    <message id="{} : un fichier ou un dossier n'est pas un port">
        <source></source>
        <translation>{}: a file or a folder is not a port</translation>
    </message>
    <message id="Un port série commence par /dev/ ; tout autre nom désigne une interface USB">
        <source></source>
        <translation>A serial port starts with /dev/; any other name is a USB interface</translation>
    </message>
    <message id="Utilisez un port série natif (UART 16550) ou l'interface USB Zelbus">
        <source></source>
        <translation>Use a native serial port (16550 UART) or the Zelbus USB interface</translation>
    </message>
    <message id="{} : lecture et écriture permises">
        <source></source>
        <translation>{}: reading and writing allowed</translation>
    </message>
    <message id="{} : accès refusé (groupe {}, droits {:o})">
        <source></source>
        <translation>{}: access denied (group {}, mode {:o})</translation>
    </message>
    <message id="Rejoignez le groupe {} : sudo usermod -aG {} $USER, puis ouvrez une nouvelle session">
        <source></source>
        <translation>Join the group {}: sudo usermod -aG {} $USER, then log in again</translation>
    </message>
    <message id="{} est occupé par un autre programme">
        <source></source>
        <translation>{} is held by another program</translation>
    </message>
    <message id="Fermez le programme qui tient le port (fuser -v {})">
        <source></source>
        <translation>Close the program that holds the port (fuser -v {})</translation>
    </message>
    <message id="{} ne s'ouvre pas : {}">
        <source></source>
        <translation>{} does not open: {}</translation>
    </message>
    <message id="Vérifiez que le périphérique est branché et reconnu (dmesg)">
        <source></source>
        <translation>Check that the device is plugged in and recognised (dmesg)</translation>
    </message>
    <message id="{} n'est pas un port série">
        <source></source>
        <translation>{} is not a serial port</translation>
    </message>
    <message id="Choisissez un port /dev/ttyS*, /dev/ttyUSB* ou /dev/ttyACM* ; zelbus ports les liste">
        <source></source>
        <translation>Choose a port /dev/ttyS*, /dev/ttyUSB* or /dev/ttyACM*; zelbus ports lists them</translation>
    </message>
    <message id="{} est un port série">
        <source></source>
        <translation>{} is a serial port</translation>
    </message>
    <message id="UART indiqué par le noyau : {}">
        <source></source>
        <translation>UART reported by the kernel: {}</translation>
    </message>
    <message id="Le noyau n'indique aucun type d'UART pour ce port">
        <source></source>
        <translation>The kernel reports no UART type for this port</translation>
    </message>
    <message id="Les ports série natifs (UART 16550) sont le matériel pris en charge">
        <source></source>
        <translation>Native serial ports (16550 UART) are the supported hardware</translation>
    </message>
    <message id="Pas un adaptateur USB-série FTDI">
        <source></source>
        <translation>Not an FTDI USB-serial adapter</translation>
    </message>
    <message id="Adaptateur USB-série FTDI (ftdi_sio) : il signale la parité par paquet USB, le neuvième bit de chaque octet est perdu">
        <source></source>
        <translation>FTDI USB-serial adapter (ftdi_sio): it reports parity per USB packet, each byte&apos;s ninth bit is lost</translation>
    </message>
    <message id="Minuterie de latence de l'adaptateur : {} ms">
        <source></source>
        <translation>Adapter&apos;s latency timer: {} ms</translation>
    </message>
    <message id="Le port la règle à 1 ms à l'ouverture s'il peut écrire dans sysfs ; sinon : echo 1 | sudo tee {}">
        <source></source>
        <translation>The port sets it to 1 ms when it opens if it may write to sysfs; otherwise: echo 1 | sudo tee {}</translation>
    </message>
    <message id="Parité marque et espace acceptée : le neuvième bit passe">
        <source></source>
        <translation>Mark and space parity accepted: the ninth bit goes through</translation>
    </message>
    <message id="Parité marque et espace refusée par le pilote : le neuvième bit ne passe pas">
        <source></source>
        <translation>Mark and space parity refused by the driver: the ninth bit does not go through</translation>
    </message>
    <message id="Le pilote n'a pas d'indicateur de faible latence">
        <source></source>
        <translation>The driver has no low-latency flag</translation>
    </message>
    <message id="Les réponses au maître risquent de partir trop tard ; un port série natif répond à temps">
        <source></source>
        <translation>Replies to the master may leave too late; a native serial port answers in time</translation>
    </message>
    <message id="Indicateur de faible latence refusé par le pilote">
        <source></source>
        <translation>Low-latency flag refused by the driver</translation>
    </message>
    <message id="Indicateur de faible latence accepté">
        <source></source>
        <translation>Low-latency flag accepted</translation>
    </message>
    <message id="Port série {}">
        <source></source>
        <translation>Serial port {}</translation>
    </message>
    <message id="{} n'existe pas">
        <source></source>
        <translation>{} does not exist</translation>
    </message>
    <message id="Vérifiez le nom du port et que le périphérique est branché ; zelbus ports liste les ports du système">
        <source></source>
        <translation>Check the port&apos;s name and that the device is plugged in; zelbus ports lists the system&apos;s ports</translation>
    </message>
    <message id="{} existe">
        <source></source>
        <translation>{} exists</translation>
    </message>
    <message id="Installez la règle udev de l'interface (paquet libzelftd2xx : /usr/lib/udev/rules.d/70-zelbus-usb-box.rules), puis débranchez et rebranchez-la">
        <source></source>
        <translation>Install the interface&apos;s udev rule (package libzelftd2xx: /usr/lib/udev/rules.d/70-zelbus-usb-box.rules), then unplug it and plug it in again</translation>
    </message>
    <message id="La bibliothèque ne liste aucune interface USB">
        <source></source>
        <translation>The library lists no USB interface</translation>
    </message>
    <message id="Branchez l'interface ; si elle l'est, vérifiez le câble et le droit d'accès à son nœud USB (règle udev)">
        <source></source>
        <translation>Plug the interface in; if it is, check the cable and the access right to its USB node (udev rule)</translation>
    </message>
    <message id="Interfaces listées : {}">
        <source></source>
        <translation>Interfaces listed: {}</translation>
    </message>
    <message id="{} appareil(s) FTDI listé(s) sans description lisible">
        <source></source>
        <translation>{} FTDI device(s) listed without a readable description</translation>
    </message>
    <message id="{} n'est pas listée">
        <source></source>
        <translation>{} is not listed</translation>
    </message>
    <message id="Vérifiez le nom : zelbus ports liste les interfaces branchées">
        <source></source>
        <translation>Check the name: zelbus ports lists the interfaces plugged in</translation>
    </message>
    <message id="{} ({}) : lecture et écriture permises">
        <source></source>
        <translation>{} ({}): reading and writing allowed</translation>
    </message>
    <message id="{} ({}) : accès refusé">
        <source></source>
        <translation>{} ({}): access denied</translation>
    </message>
    <message id="Minuterie de latence de {} : {} ms">
        <source></source>
        <translation>Latency timer of {}: {} ms</translation>
    </message>
    <message id="La bibliothèque D2XX doit la régler à 1 ms à l'ouverture : libzelftd2xx.so le fait">
        <source></source>
        <translation>The D2XX library must set it to 1 ms when it opens the box: libzelftd2xx.so does</translation>
    </message>
    <message id="Interfaces USB">
        <source></source>
        <translation>USB interfaces</translation>
    </message>
    <message id="Installez le paquet de la bibliothèque D2XX (libzelftd2xx) ou désignez-en une autre (option --ftd2xx, variable MAINTIX_FTD2XX)">
        <source></source>
        <translation>Install the D2XX library&apos;s package (libzelftd2xx) or name another one (option --ftd2xx, variable MAINTIX_FTD2XX)</translation>
    </message>
    <message id="Bibliothèque D2XX chargée : {}">
        <source></source>
        <translation>D2XX library loaded: {}</translation>
    </message>
    <message id="Langue déjà supportée !">
        <source></source>
        <translation>Language already supported!</translation>
    </message>
    <message id="Toutes les adresses de canal de 15h à EEh sont déjà prises !">
        <source></source>
        <translation>Every channel address from 15h to EEh is already taken!</translation>
    </message>
    <message id="Impossible de lancer {} : {}">
        <source></source>
        <translation>Cannot start {}: {}</translation>
    </message>
    <message id="Voulez-vous installer la nouvelle version V{} de Maintix ?">
        <source></source>
        <translation>Do you want to install the new version V{} of Maintix?</translation>
    </message>
    <message id="{} n'est pas signé : il n'est pas lancé">
        <source></source>
        <translation>{} is not signed: it is not started</translation>
    </message>
    <message id="La signature de {} n'est pas valide : il n'est pas lancé">
        <source></source>
        <translation>The signature of {} is not valid: it is not started</translation>
    </message>
    <message id="Aucune clé publique de l'éditeur n'est configurée : {} n'est pas lancé">
        <source></source>
        <translation>No publisher&apos;s public key is configured: {} is not started</translation>
    </message>
    <message id="L'hôte du serveur FTP est incorrect">
        <source></source>
        <translation>The FTP server host is wrong</translation>
    </message>
    <message id="L'identifiant ou le mot de passe FTP est incorrect">
        <source></source>
        <translation>The FTP user name or password is wrong</translation>
    </message>
    <message id="Le dossier {} est absent">
        <source></source>
        <translation>The folder {} is missing</translation>
    </message>
    <message id="Voulez-vous le créer ?">
        <source></source>
        <translation>Do you want to create it?</translation>
    </message>
    <message id="Impossible de créer le dossier">
        <source></source>
        <translation>Cannot create the folder</translation>
    </message>
    <message id="Le chemin FTP indiqué est incorrect">
        <source></source>
        <translation>The given FTP path is wrong</translation>
    </message>
    <message id="Nom de fichier refusé sur le serveur FTP : {}">
        <source></source>
        <translation>File name refused on the FTP server: {}</translation>
    </message>
    <message id="Copie de">
        <source></source>
        <translation>Copying</translation>
    </message>
    <message id="Espace disque insuffisant pour {} : {:.2f} {} nécessaires, {:.2f} {} libres dans {}">
        <source></source>
        <translation>Not enough disk space for {}: {:.2f} {} needed, {:.2f} {} free in {}</translation>
    </message>
    <message id="Le fichier actuel est conservé.">
        <source></source>
        <translation>The current file is kept.</translation>
    </message>
    <message id="Echec de téléchargement">
        <source></source>
        <translation>Download failed</translation>
    </message>
    <message id="Téléchargement">
        <source></source>
        <translation>Downloading</translation>
    </message>
    <message id="Connexion au serveur FTP">
        <source></source>
        <translation>Connecting to the FTP server</translation>
    </message>
    <message id="veuillez patienter...">
        <source></source>
        <translation>please wait...</translation>
    </message>
    <message id="Mise à jour annulée">
        <source></source>
        <translation>Update cancelled</translation>
    </message>
    <message id="Problème de connexion internet">
        <source></source>
        <translation>Internet connection problem</translation>
    </message>
    <message id="Les dossiers sur le serveur FTP sont absents">
        <source></source>
        <translation>The folders on the FTP server are missing</translation>
    </message>
    <message id="La connexion chiffrée au serveur FTP a échoué : {}">
        <source></source>
        <translation>The encrypted connection to the FTP server failed: {}</translation>
    </message>
    <message id="Erreur FTP : {}">
        <source></source>
        <translation>FTP error: {}</translation>
    </message>
    <message id="Pas de mise à jour disponible">
        <source></source>
        <translation>No update available</translation>
    </message>
    <message id="Mise à jour terminée">
        <source></source>
        <translation>Update finished</translation>
    </message>
    <message id="Veuillez patienter...">
        <source></source>
        <translation>Please wait...</translation>
    </message>
    <message id="Recherche d'une mise à jour de la base de donnée,">
        <source></source>
        <translation>Looking for a database update,</translation>
    </message>
    <message id="Recherche d'une mise à jour de firmwares">
        <source></source>
        <translation>Looking for firmware updates</translation>
    </message>
    <message id="Recherche d'une mise à jour de firmwares beta">
        <source></source>
        <translation>Looking for beta firmware updates</translation>
    </message>
    <message id="Recherche d'une mise à jour des notices,">
        <source></source>
        <translation>Looking for manual updates,</translation>
    </message>
    <message id="Connexion au serveur {}">
        <source></source>
        <translation>Connecting to the server {}</translation>
    </message>
    <message id="impossible de supprimer le fichier">
        <source></source>
        <translation>cannot delete the file</translation>
    </message>
    <message id="Octets">
        <source></source>
        <translation>Bytes</translation>
    </message>
    <message id="Ko">
        <source></source>
        <translation>KB</translation>
    </message>
    <message id="Mo">
        <source></source>
        <translation>MB</translation>
    </message>
    <message id="{} mises à jour de la base de données disponibles, d'une capacité totale de {:.2f} {}">
        <source></source>
        <translation>{} database updates available, {:.2f} {} in all</translation>
    </message>
    <message id="{} mise à jour de la base de données disponible, d'une capacité de {:.2f} {}">
        <source></source>
        <translation>{} database update available, {:.2f} {}</translation>
    </message>
    <message id="Voulez-vous la télécharger ?">
        <source></source>
        <translation>Do you want to download it?</translation>
    </message>
    <message id="{} firmwares disponibles, d'une capacité totale de {:.2f} {}">
        <source></source>
        <translation>{} firmwares available, {:.2f} {} in all</translation>
    </message>
    <message id="{} firmware disponible, d'une capacité de {:.2f} {}">
        <source></source>
        <translation>{} firmware available, {:.2f} {}</translation>
    </message>
    <message id="Voulez-vous le télécharger ?">
        <source></source>
        <translation>Do you want to download it?</translation>
    </message>
    <message id="{} notices disponibles, d'une capacité totale de {:.2f} {}">
        <source></source>
        <translation>{} manuals available, {:.2f} {} in all</translation>
    </message>
    <message id="{} notice disponible, d'une capacité de {:.2f} {}">
        <source></source>
        <translation>{} manual available, {:.2f} {}</translation>
    </message>
    <message id="{} applications disponibles, d'une capacité totale de {:.2f} {}">
        <source></source>
        <translation>{} applications available, {:.2f} {} in all</translation>
    </message>
    <message id="{} application disponible, d'une capacité de {:.2f} {}">
        <source></source>
        <translation>{} application available, {:.2f} {}</translation>
    </message>
    <message id="Voulez-vous les télécharger ?">
        <source></source>
        <translation>Do you want to download them?</translation>
    </message>
    <message id="o/s">
        <source></source>
        <translation>B/s</translation>
    </message>
    <message id="Ko/s">
        <source></source>
        <translation>KB/s</translation>
    </message>
    <message id="Mo/s">
        <source></source>
        <translation>MB/s</translation>
    </message>
    <message id="Vitesse de téléchargement">
        <source></source>
        <translation>Download speed</translation>
    </message>
    <message id="Téléchargement de 1 fichier ({}%)">
        <source></source>
        <translation>Downloading 1 file ({}%)</translation>
    </message>
    <message id="Téléchargement de {} fichiers ({}%)">
        <source></source>
        <translation>Downloading {} files ({}%)</translation>
    </message>
    <message id="Le mot de passe FTP de {} est lisible par d'autres : chmod 600 {}">
        <source></source>
        <translation>The FTP password in {} can be read by others: chmod 600 {}</translation>
    </message>
</context>
</TS>
