<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr">
<context>
    <name></name>
    <message id="Driver série version ">
        <source></source>
        <translation type="unfinished"></translation>
    </message>
    <message id="Driver USB version ">
        <source></source>
        <translation type="unfinished"></translation>
    </message>
    <message id="Ouvrir base...">
        <source></source>
        <translation type="unfinished"></translation>
    </message>
    <message id="Enregistrer base...">
        <source></source>
        <translation type="unfinished"></translation>
    </message>
    <message id="Enregistrer base sous...">
        <source></source>
        <translation type="unfinished"></translation>
    </message>
    <message id="Fermer base">
        <source></source>
        <translation type="unfinished"></translation>
    </message>
    <message id="Ouvrir trace...">
        <source></source>
        <translation type="unfinished"></translation>
    </message>
    <message id="Enregistrer diagnostic...">
        <source></source>
        <translation type="unfinished"></translation>
    </message>
    <message id="Enregistrer diagnostic sous...">
        <source></source>
        <translation type="unfinished"></translation>
    </message>
    <message id="Fermer trace">
        <source></source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
