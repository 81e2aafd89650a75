<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>AppMenu</name>
    <message>
        <source>Show Player</source>
        <translation>Mostrar reproductor</translation>
    </message>
    <message>
        <source>Open TIDAL</source>
        <translation>Abrir TIDAL</translation>
    </message>
    <message>
        <source>Enable Background Controls…</source>
        <translation>Activar controles en segundo plano…</translation>
    </message>
    <message>
        <source>Quit Vellum</source>
        <translation>Salir de Vellum</translation>
    </message>
    <message>
        <source>Start at Login</source>
        <translation>Abrir al iniciar sesión</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Preferencias…</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>The status button and floating player panel for TIDAL.</source>
        <translation>El botón de estado y el panel flotante del reproductor para TIDAL.</translation>
    </message>
    <message>
        <source>Open the panel once a track shows, save PNG pictures of it into &lt;directory&gt; and quit.</source>
        <extracomment>&lt;directory&gt; is the option&apos;s value, named as in the next text.</extracomment>
        <translation>Abrir el panel en cuanto se muestre una canción, guardar imágenes PNG de él en &lt;carpeta&gt; y salir.</translation>
    </message>
    <message>
        <source>directory</source>
        <extracomment>The value of --screenshot: a folder.</extracomment>
        <translation>carpeta</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Argumento inesperado «%1».</translation>
    </message>
    <message>
        <source>--screenshot needs a directory.</source>
        <translation>--screenshot necesita una carpeta.</translation>
    </message>
    <message>
        <source>Qt&apos;s own options, passed on to Qt:</source>
        <translation>Opciones propias de Qt, que se pasan a Qt:</translation>
    </message>
</context>
<context>
    <name>ConsentDialog</name>
    <message>
        <source>Enable Background Controls</source>
        <translation>Activar controles en segundo plano</translation>
    </message>
    <message>
        <source>Vellum can control TIDAL while another app is playing by pressing the items of TIDAL&apos;s Playback menu for you.</source>
        <translation>Vellum puede controlar TIDAL mientras otra aplicación está reproduciendo, eligiendo por ti los elementos del menú «Playback» de TIDAL.</translation>
    </message>
    <message>
        <source>This needs the desktop&apos;s accessibility service, which is turned on for your whole session. Apps started before may need a restart to take part.</source>
        <translation>Esto necesita el servicio de accesibilidad del escritorio, que se activa para toda tu sesión. Puede que las aplicaciones ya abiertas tengan que reiniciarse para participar.</translation>
    </message>
    <message>
        <source>Turn On</source>
        <translation>Activar</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Ahora no</translation>
    </message>
</context>
<context>
    <name>ControlsRow</name>
    <message>
        <source>Shuffle</source>
        <translation>Aleatorio</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Reproducir</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>Repetir</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausar</translation>
    </message>
    <message>
        <source>On</source>
        <extracomment>Read out after &quot;Shuffle&quot;: the setting is on.</extracomment>
        <translation>Activado</translation>
    </message>
    <message>
        <source>Off</source>
        <extracomment>Read out after &quot;Shuffle&quot; or &quot;Repeat&quot;: the setting is off.</extracomment>
        <translation>Desactivado</translation>
    </message>
    <message>
        <source>All</source>
        <extracomment>Read out after &quot;Repeat&quot;: the whole list repeats.</extracomment>
        <translation>Todo</translation>
    </message>
    <message>
        <source>One</source>
        <extracomment>Read out after &quot;Repeat&quot;: the current track repeats.</extracomment>
        <translation>Una canción</translation>
    </message>
</context>
<context>
    <name>IdleInfo</name>
    <message>
        <source>Nothing playing</source>
        <translation>No se reproduce nada</translation>
    </message>
    <message>
        <source>Start a track in TIDAL</source>
        <translation>Reproduce una canción en TIDAL</translation>
    </message>
</context>
<context>
    <name>PreferencesWindow</name>
    <message>
        <source>Vellum Preferences</source>
        <translation>Preferencias de Vellum</translation>
    </message>
    <message>
        <source>Players taken for TIDAL</source>
        <translation>Reproductores reconocidos como TIDAL</translation>
    </message>
    <message>
        <source>&amp;Players:</source>
        <translation>&amp;Reproductores:</translation>
    </message>
    <message>
        <source>Vellum follows the ticked players as TIDAL, from the moment you tick them. The built-in ones are TIDAL&apos;s own app and the TIDAL clients Vellum knows.</source>
        <translation>Vellum sigue como TIDAL a los reproductores marcados, desde el momento en que los marcas. Los integrados son la aplicación propia de TIDAL y los clientes de TIDAL que Vellum conoce.</translation>
    </message>
    <message>
        <source>Which players are TIDAL</source>
        <translation>Qué reproductores son TIDAL</translation>
    </message>
    <message>
        <source>Title — Artist</source>
        <translation>Título — Artista</translation>
    </message>
    <message>
        <source>Title only</source>
        <translation>Solo el título</translation>
    </message>
    <message>
        <source>Icon only</source>
        <translation>Solo el icono</translation>
    </message>
    <message>
        <source>&amp;Show:</source>
        <translation>&amp;Mostrar:</translation>
    </message>
    <message>
        <source>Status item</source>
        <translation>Icono de estado</translation>
    </message>
    <message>
        <source>Look up large cover &amp;art online</source>
        <translation>Buscar &amp;portadas grandes en internet</translation>
    </message>
    <message>
        <source>For each new track, its artist, album and title are sent to %1 to find its cover. When this is off, nothing is sent and only the player&apos;s own cover shows.</source>
        <translation>Por cada canción nueva, su artista, álbum y título se envían a %1 para encontrar su portada. Desactivado, no se envía nada y solo se muestra la portada del propio reproductor.</translation>
    </message>
    <message>
        <source>Cover art</source>
        <translation>Portadas</translation>
    </message>
    <message>
        <source>Show a &amp;notification for each new TIDAL track</source>
        <translation>Mostrar una &amp;notificación por cada canción nueva de TIDAL</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notificaciones</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>Reversed</source>
        <translation>Invertido</translation>
    </message>
    <message>
        <source>&amp;Direction:</source>
        <translation>&amp;Dirección:</translation>
    </message>
    <message>
        <source>Wheel over the status item</source>
        <translation>Rueda sobre el icono de estado</translation>
    </message>
    <message>
        <source>Start Vellum when you &amp;log in</source>
        <translation>Abrir Vellum al &amp;iniciar sesión</translation>
    </message>
    <message>
        <source>Start at Login</source>
        <translation>Abrir al iniciar sesión</translation>
    </message>
    <message>
        <source>No player is running</source>
        <translation>Ningún reproductor en marcha</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 — built in</source>
        <translation>%1 — integrado</translation>
    </message>
    <message>
        <source>%1 — not running</source>
        <translation>%1 — no está en marcha</translation>
    </message>
</context>
<context>
    <name>TopBarButton</name>
    <message>
        <source>Open TIDAL</source>
        <translation>Abrir TIDAL</translation>
    </message>
</context>
<context>
    <name>TrackInfo</name>
    <message>
        <source>Unknown Artist</source>
        <translation>Artista desconocido</translation>
    </message>
</context>
</TS>
