#!/usr/bin/env python3
"""Makes the idle presentation delivered with Tavolin: eight pictures per language and one
slide show per language.

The pictures are drawn by the tavolin-presentation-art program of a build (Qt, DejaVu fonts);
the slide shows are OpenDocument presentations written here with the standard library, one
picture per slide, advancing by themselves and starting again after the last. Entries carry a
fixed date, so running the script again writes the same bytes.

Usage: python3 tools/make-presentation.py BUILD_DIR [OUTPUT_ROOT]
OUTPUT_ROOT defaults to the repository root. Files written:
  dist/presentacio_{esp,ale,ing,fr,por}/imatges1024/image1.jpg ... image8.jpg
  dist/presentacio_{esp,ale,ang,fra,por}/presentacio.odp
"""

import os
import subprocess
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Language code: (picture folder, slide-show folder, slide-show title).
LANGUAGES = {
    "esp": ("presentacio_esp", "presentacio_esp", "Internet aquí y ahora"),
    "ale": ("presentacio_ale", "presentacio_ale", "Internet hier und jetzt"),
    "ang": ("presentacio_ing", "presentacio_ang", "Internet here and now"),
    "fra": ("presentacio_fr", "presentacio_fra", "Internet ici et maintenant"),
    "por": ("presentacio_por", "presentacio_por", "Internet aqui e agora"),
}
PICTURES = 8
SECONDS_PER_SLIDE = 10
FIXED_DATE = (2026, 1, 1, 0, 0, 0)
MIMETYPE = "application/vnd.oasis.opendocument.presentation"

NS = (
    'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
    'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
    'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" '
    'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
    'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
    'xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0" '
    'xmlns:xlink="http://www.w3.org/1999/xlink" '
    'xmlns:dc="http://purl.org/dc/elements/1.1/" '
    'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" '
    'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"'
)


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def content_xml():
    pages = []
    for n in range(1, PICTURES + 1):
        pages.append(
            '<draw:page draw:name="%d" draw:style-name="slide" draw:master-page-name="Default">'
            '<draw:frame draw:name="image%d" svg:x="0cm" svg:y="0cm" svg:width="28cm" svg:height="21cm">'
            '<draw:image xlink:href="Pictures/image%d.jpg" xlink:type="simple" xlink:show="embed" '
            'xlink:actuate="onLoad"/></draw:frame></draw:page>' % (n, n, n)
        )
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<office:document-content %s office:version="1.2">'
        "<office:automatic-styles>"
        '<style:style style:name="slide" style:family="drawing-page">'
        '<style:drawing-page-properties presentation:transition-type="automatic" '
        'presentation:duration="PT00H00M%02dS" smil:type="fade" smil:subtype="crossfade" '
        'presentation:transition-speed="medium" draw:fill="solid" draw:fill-color="#000000"/>'
        "</style:style>"
        "</office:automatic-styles>"
        "<office:body><office:presentation>%s"
        '<presentation:settings presentation:endless="true" presentation:pause="PT00H00M00S" '
        'presentation:mouse-visible="false" presentation:full-screen="true"/>'
        "</office:presentation></office:body></office:document-content>"
        % (NS, SECONDS_PER_SLIDE, "".join(pages))
    )


def styles_xml():
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<office:document-styles %s office:version="1.2">'
        "<office:automatic-styles>"
        '<style:page-layout style:name="screen">'
        '<style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm" '
        'fo:margin-right="0cm" fo:page-width="28cm" fo:page-height="21cm" style:print-orientation="landscape"/>'
        "</style:page-layout>"
        "</office:automatic-styles>"
        "<office:master-styles>"
        '<style:master-page style:name="Default" style:page-layout-name="screen"/>'
        "</office:master-styles></office:document-styles>" % NS
    )


def meta_xml(title):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<office:document-meta %s office:version="1.2"><office:meta>'
        "<dc:title>%s</dc:title><meta:generator>Tavolin make-presentation</meta:generator>"
        "</office:meta></office:document-meta>" % (NS, xml_escape(title))
    )


def manifest_xml():
    entries = [
        '<manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="%s"/>' % MIMETYPE,
        '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>',
        '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>',
        '<manifest:file-entry manifest:full-path="meta.xml" manifest:media-type="text/xml"/>',
    ]
    for n in range(1, PICTURES + 1):
        entries.append(
            '<manifest:file-entry manifest:full-path="Pictures/image%d.jpg" manifest:media-type="image/jpeg"/>' % n
        )
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
        'manifest:version="1.2">%s</manifest:manifest>' % "".join(entries)
    )


def add(archive, name, data, compress):
    info = zipfile.ZipInfo(name, date_time=FIXED_DATE)
    info.compress_type = zipfile.ZIP_DEFLATED if compress else zipfile.ZIP_STORED
    info.external_attr = 0o644 << 16
    archive.writestr(info, data)


def write_odp(path, title, picture_folder):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, "w") as archive:
        # The media type comes first and uncompressed, as OpenDocument requires.
        add(archive, "mimetype", MIMETYPE, False)
        add(archive, "content.xml", content_xml(), True)
        add(archive, "styles.xml", styles_xml(), True)
        add(archive, "meta.xml", meta_xml(title), True)
        for n in range(1, PICTURES + 1):
            with open(os.path.join(picture_folder, "image%d.jpg" % n), "rb") as fh:
                add(archive, "Pictures/image%d.jpg" % n, fh.read(), False)
        add(archive, "META-INF/manifest.xml", manifest_xml(), True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    root = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ROOT
    tool = os.path.join(build, "tools", "tavolin-presentation-art")
    subprocess.run([tool, ROOT, root], check=True)
    dist = os.path.join(root, "dist")
    for title_folder in LANGUAGES.values():
        pictures, show, title = title_folder
        write_odp(os.path.join(dist, show, "presentacio.odp"), title, os.path.join(dist, pictures, "imatges1024"))


if __name__ == "__main__":
    main()
