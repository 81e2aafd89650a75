<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AppMenu</name>
    <message>
        <source>Show Player</source>
        <translation>Player anzeigen</translation>
    </message>
    <message>
        <source>Open TIDAL</source>
        <translation>TIDAL öffnen</translation>
    </message>
    <message>
        <source>Enable Background Controls…</source>
        <translation>Steuerung im Hintergrund aktivieren…</translation>
    </message>
    <message>
        <source>Quit Vellum</source>
        <translation>Vellum beenden</translation>
    </message>
    <message>
        <source>Start at Login</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Einstellungen…</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>The status button and floating player panel for TIDAL.</source>
        <translation>Die Statusschaltfläche und das schwebende Player-Fenster für TIDAL.</translation>
    </message>
    <message>
        <source>Open the panel once a track shows, save PNG pictures of it into &lt;directory&gt; and quit.</source>
        <extracomment>&lt;directory&gt; is the option&apos;s value, named as in the next text.</extracomment>
        <translation>Das Fenster öffnen, sobald ein Titel angezeigt wird, PNG-Bilder davon in &lt;Ordner&gt; speichern und beenden.</translation>
    </message>
    <message>
        <source>directory</source>
        <extracomment>The value of --screenshot: a folder.</extracomment>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
    <message>
        <source>--screenshot needs a directory.</source>
        <translation>--screenshot braucht einen Ordner.</translation>
    </message>
    <message>
        <source>Qt&apos;s own options, passed on to Qt:</source>
        <translation>Qts eigene Optionen, an Qt weitergereicht:</translation>
    </message>
</context>
<context>
    <name>ConsentDialog</name>
    <message>
        <source>Enable Background Controls</source>
        <translation>Steuerung im Hintergrund aktivieren</translation>
    </message>
    <message>
        <source>Vellum can control TIDAL while another app is playing by pressing the items of TIDAL&apos;s Playback menu for you.</source>
        <translation>Vellum kann TIDAL steuern, während eine andere App abspielt, indem es für Sie die Einträge in TIDALs Menü „Playback“ auswählt.</translation>
    </message>
    <message>
        <source>This needs the desktop&apos;s accessibility service, which is turned on for your whole session. Apps started before may need a restart to take part.</source>
        <translation>Dafür wird der Barrierefreiheitsdienst des Desktops benötigt, der für Ihre ganze Sitzung eingeschaltet wird. Bereits laufende Apps müssen dafür eventuell neu gestartet werden.</translation>
    </message>
    <message>
        <source>Turn On</source>
        <translation>Einschalten</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Nicht jetzt</translation>
    </message>
</context>
<context>
    <name>ControlsRow</name>
    <message>
        <source>Shuffle</source>
        <translation>Zufallswiedergabe</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Vorheriger Titel</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächster Titel</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausieren</translation>
    </message>
    <message>
        <source>On</source>
        <extracomment>Read out after &quot;Shuffle&quot;: the setting is on.</extracomment>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Off</source>
        <extracomment>Read out after &quot;Shuffle&quot; or &quot;Repeat&quot;: the setting is off.</extracomment>
        <translation>Aus</translation>
    </message>
    <message>
        <source>All</source>
        <extracomment>Read out after &quot;Repeat&quot;: the whole list repeats.</extracomment>
        <translation>Alle</translation>
    </message>
    <message>
        <source>One</source>
        <extracomment>Read out after &quot;Repeat&quot;: the current track repeats.</extracomment>
        <translation>Ein Titel</translation>
    </message>
</context>
<context>
    <name>IdleInfo</name>
    <message>
        <source>Nothing playing</source>
        <translation>Keine Wiedergabe</translation>
    </message>
    <message>
        <source>Start a track in TIDAL</source>
        <translation>Einen Titel in TIDAL starten</translation>
    </message>
</context>
<context>
    <name>PreferencesWindow</name>
    <message>
        <source>Vellum Preferences</source>
        <translation>Vellum-Einstellungen</translation>
    </message>
    <message>
        <source>Players taken for TIDAL</source>
        <translation>Als TIDAL erkannte Player</translation>
    </message>
    <message>
        <source>&amp;Players:</source>
        <translation>&amp;Player:</translation>
    </message>
    <message>
        <source>Vellum follows the ticked players as TIDAL, from the moment you tick them. The built-in ones are TIDAL&apos;s own app and the TIDAL clients Vellum knows.</source>
        <translation>Vellum folgt den angehakten Playern als TIDAL, sobald Sie sie anhaken. Die eingebauten sind TIDALs eigene App und die TIDAL-Clients, die Vellum kennt.</translation>
    </message>
    <message>
        <source>Which players are TIDAL</source>
        <translation>Welche Player TIDAL sind</translation>
    </message>
    <message>
        <source>Title — Artist</source>
        <translation>Titel — Künstler</translation>
    </message>
    <message>
        <source>Title only</source>
        <translation>Nur Titel</translation>
    </message>
    <message>
        <source>Icon only</source>
        <translation>Nur Symbol</translation>
    </message>
    <message>
        <source>&amp;Show:</source>
        <translation>An&amp;zeigen:</translation>
    </message>
    <message>
        <source>Status item</source>
        <translation>Statussymbol</translation>
    </message>
    <message>
        <source>Look up large cover &amp;art online</source>
        <translation>Große &amp;Cover online suchen</translation>
    </message>
    <message>
        <source>For each new track, its artist, album and title are sent to %1 to find its cover. When this is off, nothing is sent and only the player&apos;s own cover shows.</source>
        <translation>Für jeden neuen Titel werden Künstler, Album und Titel an %1 gesendet, um das Cover zu finden. Ist dies aus, wird nichts gesendet und nur das eigene Cover des Players angezeigt.</translation>
    </message>
    <message>
        <source>Cover art</source>
        <translation>Cover</translation>
    </message>
    <message>
        <source>Show a &amp;notification for each new TIDAL track</source>
        <translation>Für jeden neuen TIDAL-Titel eine &amp;Benachrichtigung zeigen</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Benachrichtigungen</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Reversed</source>
        <translation>Umgekehrt</translation>
    </message>
    <message>
        <source>&amp;Direction:</source>
        <translation>&amp;Richtung:</translation>
    </message>
    <message>
        <source>Wheel over the status item</source>
        <translation>Mausrad über dem Statussymbol</translation>
    </message>
    <message>
        <source>Start Vellum when you &amp;log in</source>
        <translation>Vellum beim &amp;Anmelden starten</translation>
    </message>
    <message>
        <source>Start at Login</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>No player is running</source>
        <translation>Kein Player läuft</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 — built in</source>
        <translation>%1 — eingebaut</translation>
    </message>
    <message>
        <source>%1 — not running</source>
        <translation>%1 — läuft nicht</translation>
    </message>
</context>
<context>
    <name>TopBarButton</name>
    <message>
        <source>Open TIDAL</source>
        <translation>TIDAL öffnen</translation>
    </message>
</context>
<context>
    <name>TrackInfo</name>
    <message>
        <source>Unknown Artist</source>
        <translation>Unbekannter Künstler</translation>
    </message>
</context>
</TS>
