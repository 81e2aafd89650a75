<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AppMenu</name>
    <message>
        <source>Show Player</source>
        <translation>Afficher le lecteur</translation>
    </message>
    <message>
        <source>Open TIDAL</source>
        <translation>Ouvrir TIDAL</translation>
    </message>
    <message>
        <source>Enable Background Controls…</source>
        <translation>Activer les commandes en arrière-plan…</translation>
    </message>
    <message>
        <source>Quit Vellum</source>
        <translation>Quitter Vellum</translation>
    </message>
    <message>
        <source>Start at Login</source>
        <translation>Lancer à l’ouverture de session</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Préférences…</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>The status button and floating player panel for TIDAL.</source>
        <translation>Le bouton d’état et le panneau de lecture flottant pour TIDAL.</translation>
    </message>
    <message>
        <source>Open the panel once a track shows, save PNG pictures of it into &lt;directory&gt; and quit.</source>
        <extracomment>&lt;directory&gt; is the option&apos;s value, named as in the next text.</extracomment>
        <translation>Ouvrir le panneau dès qu’un titre s’affiche, en enregistrer des images PNG dans &lt;dossier&gt; et quitter.</translation>
    </message>
    <message>
        <source>directory</source>
        <extracomment>The value of --screenshot: a folder.</extracomment>
        <translation>dossier</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Argument inattendu «&#xa0;%1&#xa0;».</translation>
    </message>
    <message>
        <source>--screenshot needs a directory.</source>
        <translation>--screenshot demande un dossier.</translation>
    </message>
    <message>
        <source>Qt&apos;s own options, passed on to Qt:</source>
        <translation>Options propres à Qt, transmises à Qt&#xa0;:</translation>
    </message>
</context>
<context>
    <name>ConsentDialog</name>
    <message>
        <source>Enable Background Controls</source>
        <translation>Activer les commandes en arrière-plan</translation>
    </message>
    <message>
        <source>Vellum can control TIDAL while another app is playing by pressing the items of TIDAL&apos;s Playback menu for you.</source>
        <translation>Vellum peut commander TIDAL pendant qu’une autre application est en lecture, en choisissant pour vous les éléments du menu «&#xa0;Playback&#xa0;» de TIDAL.</translation>
    </message>
    <message>
        <source>This needs the desktop&apos;s accessibility service, which is turned on for your whole session. Apps started before may need a restart to take part.</source>
        <translation>Cela nécessite le service d’accessibilité du bureau, qui est activé pour toute votre session. Les applications déjà ouvertes devront peut-être être redémarrées pour en profiter.</translation>
    </message>
    <message>
        <source>Turn On</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Plus tard</translation>
    </message>
</context>
<context>
    <name>ControlsRow</name>
    <message>
        <source>Shuffle</source>
        <translation>Lecture aléatoire</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Lire</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>Répéter</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>On</source>
        <extracomment>Read out after &quot;Shuffle&quot;: the setting is on.</extracomment>
        <translation>Activé</translation>
    </message>
    <message>
        <source>Off</source>
        <extracomment>Read out after &quot;Shuffle&quot; or &quot;Repeat&quot;: the setting is off.</extracomment>
        <translation>Désactivé</translation>
    </message>
    <message>
        <source>All</source>
        <extracomment>Read out after &quot;Repeat&quot;: the whole list repeats.</extracomment>
        <translation>Tout</translation>
    </message>
    <message>
        <source>One</source>
        <extracomment>Read out after &quot;Repeat&quot;: the current track repeats.</extracomment>
        <translation>Un titre</translation>
    </message>
</context>
<context>
    <name>IdleInfo</name>
    <message>
        <source>Nothing playing</source>
        <translation>Aucune lecture en cours</translation>
    </message>
    <message>
        <source>Start a track in TIDAL</source>
        <translation>Lancez un titre dans TIDAL</translation>
    </message>
</context>
<context>
    <name>PreferencesWindow</name>
    <message>
        <source>Vellum Preferences</source>
        <translation>Préférences de Vellum</translation>
    </message>
    <message>
        <source>Players taken for TIDAL</source>
        <translation>Lecteurs reconnus comme TIDAL</translation>
    </message>
    <message>
        <source>&amp;Players:</source>
        <translation>&amp;Lecteurs&#xa0;:</translation>
    </message>
    <message>
        <source>Vellum follows the ticked players as TIDAL, from the moment you tick them. The built-in ones are TIDAL&apos;s own app and the TIDAL clients Vellum knows.</source>
        <translation>Vellum suit les lecteurs cochés comme TIDAL, dès que vous les cochez. Les lecteurs intégrés sont l’application de TIDAL et les clients TIDAL que Vellum connaît.</translation>
    </message>
    <message>
        <source>Which players are TIDAL</source>
        <translation>Quels lecteurs sont TIDAL</translation>
    </message>
    <message>
        <source>Title — Artist</source>
        <translation>Titre — Artiste</translation>
    </message>
    <message>
        <source>Title only</source>
        <translation>Titre seul</translation>
    </message>
    <message>
        <source>Icon only</source>
        <translation>Icône seule</translation>
    </message>
    <message>
        <source>&amp;Show:</source>
        <translation>&amp;Afficher&#xa0;:</translation>
    </message>
    <message>
        <source>Status item</source>
        <translation>Icône d’état</translation>
    </message>
    <message>
        <source>Look up large cover &amp;art online</source>
        <translation>Chercher les grandes &amp;pochettes en ligne</translation>
    </message>
    <message>
        <source>For each new track, its artist, album and title are sent to %1 to find its cover. When this is off, nothing is sent and only the player&apos;s own cover shows.</source>
        <translation>Pour chaque nouveau titre, son artiste, son album et son titre sont envoyés à %1 pour trouver sa pochette. Désactivé, rien n’est envoyé et seule la pochette du lecteur s’affiche.</translation>
    </message>
    <message>
        <source>Cover art</source>
        <translation>Pochettes</translation>
    </message>
    <message>
        <source>Show a &amp;notification for each new TIDAL track</source>
        <translation>Afficher une &amp;notification pour chaque nouveau titre TIDAL</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>Reversed</source>
        <translation>Inversé</translation>
    </message>
    <message>
        <source>&amp;Direction:</source>
        <translation>&amp;Sens&#xa0;:</translation>
    </message>
    <message>
        <source>Wheel over the status item</source>
        <translation>Molette sur l’icône d’état</translation>
    </message>
    <message>
        <source>Start Vellum when you &amp;log in</source>
        <translation>Lancer Vellum à l’&amp;ouverture de session</translation>
    </message>
    <message>
        <source>Start at Login</source>
        <translation>Lancer à l’ouverture de session</translation>
    </message>
    <message>
        <source>No player is running</source>
        <translation>Aucun lecteur en cours</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 — built in</source>
        <translation>%1 — intégré</translation>
    </message>
    <message>
        <source>%1 — not running</source>
        <translation>%1 — non lancé</translation>
    </message>
</context>
<context>
    <name>TopBarButton</name>
    <message>
        <source>Open TIDAL</source>
        <translation>Ouvrir TIDAL</translation>
    </message>
</context>
<context>
    <name>TrackInfo</name>
    <message>
        <source>Unknown Artist</source>
        <translation>Artiste inconnu</translation>
    </message>
</context>
</TS>
