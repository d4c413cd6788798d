<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr">
<context>
    <name>AppOptions</name>
    <message>
        <source>Outil de maintenance Zelbus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Affiche cette aide.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Affiche la version du programme.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port du bus pour cette exécution (sans l&apos;enregistrer).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PORT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FICHIER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichiers à ouvrir : trace (.ctz, .ctc, .ctb), base (.tdb), instantané (.tss), micrologiciel (.ozm).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[FICHIER...]</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>maintix::AboutBox</name>
    <message>
        <source>A propos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Icône du programme</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Outil de maintenance Zelbus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Support technique</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mise à jour le </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>maintix::DebugConfigDialog</name>
    <message>
        <source>Configuration de débogage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activer les messages durant la phase de création de liste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activer les messages durant la phase de mise à jour d&apos;un produit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activer le contenu du fichier décrypté avant la mise à jour d&apos;un produit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activer les messages d&apos;échange USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activer les trames USB bas niveau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Les messages sont écrits dans la sortie de débogage du système (le journal, ou le fichier que MAINTIX_LOG_FILE désigne). Préférez le journal d&apos;événements, plus rapide.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Fermer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>maintix::DebugView</name>
    <message>
        <source>Contenu du fichier à envoyer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contenu du fichier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer les modifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>maintix::LanguageDialog</name>
    <message>
        <source>Choix de la langue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Langue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>maintix::MainWindow</name>
    <message>
        <source>Outil de maintenance Zelbus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nouvelle base</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ouvrir trace...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer diagnostic...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer diagnostic sous...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fermer trace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Se connecter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Emuler un réseau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lire toutes les zones</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Préférences...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mise à jour...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher les mises à jour disponibles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Français</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anglais</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Historique des téléchargements FTP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A propos...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Télécharger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tout rafraîchir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rafraîchir selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tout réinitialiser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Fichier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Réseau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Langue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Aide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Barre d&apos;outils</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mettre à jour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Panneau d&apos;état %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Déconnecté du réseau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Réseau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pages de maintenance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logiciels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commentaires</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forcer une mise à jour totale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mise à jour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zones</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diagnostic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Informations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maintenance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format des fichiers de trace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pages de la base</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Instruments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Types d&apos;instruments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Canaux prédéfinis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Historique</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Base de données</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (Version </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>La modification de langue prendra effet au prochain lancement de l&apos;application, voulez-vous relancer Maintix maintenant ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options de débogage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paramètre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le mode &quot;débogueur&quot; est actif durant toute la session.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vous devrez réactiver l&apos;afficheur maître pour faire fonctionner votre réseau Zelbus !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aucune page de cette version n&apos;ouvre ce type de fichier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichier non ouvert : %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>maintix::PreferencesDialog</name>
    <message>
        <source>Préférences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Communications zelbus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port utilisé</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Utiliser les unités du réseau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Déconnecter si rupture de liaison</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version afficheur du driver PC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maintenir la dernière donnée</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vitesse bateau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>km/h</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Noeuds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profondeur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pieds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mètres</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vitesse vent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>m/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Température</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>°F</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>°C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format d&apos;affichage des numéros de canaux</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Héxadécimal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Décimal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom du bateau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mise à jour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autoriser la mise à jour automatique (connexion au serveur FTP ozm)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
