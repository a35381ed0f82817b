// Left as written: Emscripten expands the macros in triple braces here before it reads JavaScript.
// clang-format off
// What Emscripten's legacy GL emulation lacks of the OpenGL 1.1 the intro draws with, added so
// that the page's frames match the desktop's:
// - immediate mode keeps the current colour, normal and texture coordinate from vertex to
//   vertex (the emulation takes only what is given between two vertices, so a quad with one
//   colour call per two vertices would come out garbled); colours stay floats, clamped as GL
//   clamps them, instead of being cut to bytes;
// - colour material (glColorMaterial, GL_COLOR_MATERIAL): the lit colour takes the vertex
//   colours as the material instead of the fixed material;
// - two-sided lighting: back faces are lit with the reversed normal instead of staying black;
// - a point at whole coordinates lights the pixel OpenGL rounds it to, not the one beside it;
// - glLightModeli, glPushAttrib and glPopAttrib (the enable bits), which do not link;
// - gluPerspective multiplies the current matrix instead of replacing it;
// - glReadPixels reads GL_RGB as well as GL_RGBA;
// - glTexImage2D takes the old component counts 1 to 4 as internal formats;
// - the fixed-function hints and smooth shading are what WebGL does anyway, so they are
//   taken quietly instead of raising GL errors and warnings.
// The emulation writes its shaders itself; the lighting part of its vertex shader is replaced
// by ours where colour material or two-sided lighting is on, and its point shader is moved by
// half a pixel.
mergeInto(LibraryManager.library, {
  $QuillGl__deps: ['$GLImmediate', '$GLEmulation', 'glEnable', 'glDisable', 'glLightModelf'],
  $QuillGl__postset: 'QuillGl.init();',
  $QuillGl: {
    colorMaterial: false,
    colorMaterialMode: 0x1602,  // GL_AMBIENT_AND_DIFFUSE
    enabled: {},                // every capability glEnable or glDisable has set
    attribStack: [],
    color: [1, 1, 1, 1],
    normal: [0, 0, 1],
    texCoord: [0, 0],

    // Runs after the emulation has put its own glEnable and glDisable in place, so that
    // these see every call first.
    init: function() {
      var enable = _glEnable;
      var disable = _glDisable;
      _glEnable = function(cap) { QuillGl.setEnabled(cap, true, enable); };
      _glDisable = function(cap) { QuillGl.setEnabled(cap, false, disable); };
      var createRenderer = GLImmediate.createRenderer;
      GLImmediate.createRenderer = function() {
        var lit = GLEmulation.lightingEnabled && (QuillGl.colorMaterial || GLEmulation.lightModelTwoSide);
        var points = GLImmediate.mode == GLctx.POINTS;
        if (!lit && !points) return createRenderer.apply(this, arguments);
        // The renderer compiles its shaders on the way: hand it ours.
        var shaderSource = GLctx.shaderSource;
        GLctx.shaderSource = function(shader, source) {
          if (lit) source = QuillGl.patchLighting(source);
          if (points) source = QuillGl.patchPoints(source);
          shaderSource.call(GLctx, shader, source);
        };
        var renderer;
        try {
          renderer = createRenderer.apply(this, arguments);
        } finally {
          delete GLctx.shaderSource;
        }
        if (points) {
          var halfPixel = GLctx.getUniformLocation(renderer.program, 'u_quillHalfPixel');
          var prepare = renderer.prepare;
          renderer.prepare = function() {
            prepare.apply(this, arguments);
            var viewport = GLctx.getParameter(GLctx.VIEWPORT);
            GLctx.uniform2f(halfPixel, 1 / viewport[2], 1 / viewport[3]);
          };
        }
        return renderer;
      };
    },

    setEnabled: function(cap, on, original) {
      QuillGl.enabled[cap] = on;
      if (cap == 0xB57 /* GL_COLOR_MATERIAL */) {
        if (QuillGl.colorMaterial != on) {
          QuillGl.colorMaterial = on;
          QuillGl.shadersChanged();
        }
        return;
      }
      original(cap);
    },

    // The emulation keys its shader cache on its own state only.
    shadersChanged: function() {
      if (!GLImmediate.rendererCache) return;  // no context yet: nothing cached
      GLImmediate.rendererCache = GLImmediate.MapTreeLib.create();
      GLImmediate.currentRenderer = null;
    },

    // The lit colour for normal n, as OpenGL 1.1 works it out per vertex for each enabled
    // light (directional and positional lights alike are taken as directions, as the
    // emulation does), with the colour-material substitution.
    lightingFunction: function() {
      var mode = QuillGl.colorMaterialMode;
      var material = function(name, modes) {
        return QuillGl.colorMaterial && modes.indexOf(mode) >= 0 ? 'a_color' : 'u_material' + name;
      };
      var ambient = material('Ambient', [0x1200, 0x1602]);
      var diffuse = material('Diffuse', [0x1201, 0x1602]);
      var specular = material('Specular', [0x1202]);
      var emission = material('Emission', [0x1600]);
      var body = 'vec4 quillLit(vec3 n) {\n' +
        '  vec4 c = vec4(' + emission + '.xyz + u_lightModelAmbient.xyz * ' + ambient + '.xyz, ' + diffuse + '.w);\n';
      for (var i = 0; i < GLEmulation.MAX_LIGHTS; i++) {
        if (!GLEmulation.lightEnabled[i]) continue;
        body += '  {\n' +
          '    vec3 l = normalize(u_lightPosition' + i + ').xyz;\n' +
          '    float d = max(dot(n, l), 0.0);\n' +
          '    float s = max(dot(n, normalize(l + vec3(0, 0, 1))), 0.0);\n' +
          '    s = (d > 0.0 && s > 0.0) ? exp(u_materialShininess * log(s)) : 0.0;\n' +
          '    c.xyz += u_lightAmbient' + i + '.xyz * ' + ambient + '.xyz + d * u_lightDiffuse' + i + '.xyz * ' +
          diffuse + '.xyz + s * u_lightSpecular' + i + '.xyz * ' + specular + '.xyz;\n' +
          '  }\n';
      }
      return body + '  return clamp(c, 0.0, 1.0);\n}\n';
    },

    // Rewrites one of the emulation's lit shaders. Its vertex shader works out v_color between
    // the normal and the final clamp; ours does that with quillLit, and with two-sided lighting
    // also v_backColor, which the fragment shader takes for back faces.
    patchLighting: function(source) {
      var twoSide = GLEmulation.lightModelTwoSide;
      var main = source.indexOf('void main()');
      if (source.indexOf('gl_Position') >= 0) {
        var first = source.indexOf('vec3 ecNormal');
        var end = 'v_color = clamp(v_color, 0.0, 1.0);';
        var last = source.indexOf(end);
        if (main < 0 || first < 0 || last < first) {
          warnOnce('GL additions: the emulation\'s lighting shader is not as expected; left as it is');
          return source;
        }
        var pass = 'vec3 ecNormal = normalize(u_normalMatrix * a_normal);\n' +
          '  v_color = quillLit(ecNormal);\n' + (twoSide ? '  v_backColor = quillLit(-ecNormal);\n' : '');
        return source.slice(0, main) + (twoSide ? 'varying vec4 v_backColor;\n' : '') +
          QuillGl.lightingFunction() + source.slice(main, first) + pass + source.slice(last + end.length);
      }
      if (!twoSide || main < 0) return source;
      return source.slice(0, main) + 'varying vec4 v_backColor;\n' +
        source.slice(main).replace(/\bv_color\b/g, '(gl_FrontFacing ? v_color : v_backColor)');
    },

    // OpenGL lights the pixel a point's centre falls in, rounding down where it falls on a
    // pixel's edge (as the intro's points do, at whole coordinates); WebGL takes the pixels
    // whose centres the point covers, which leaves that choice to the rasteriser. Half a
    // pixel up and to the right puts the centre in the middle of OpenGL's pixel.
    patchPoints: function(source) {
      var size = 'gl_PointSize = u_pointSize;';
      var at = source.indexOf(size);
      if (at < 0) return source;
      at += size.length;
      return 'uniform vec2 u_quillHalfPixel;\n' + source.slice(0, at) +
        '\n  gl_Position.xy += u_quillHalfPixel * gl_Position.w;' + source.slice(at);
    },

    // One vertex of the current primitive, with the current colour, normal and texture
    // coordinate: every vertex carries the same attributes in the same order.
    emitVertex: function(x, y, z) {
      var data = GLImmediate.vertexData;
      var at = GLImmediate.vertexCounter;
      var c = QuillGl.color;
      var t = QuillGl.texCoord;
      var n = QuillGl.normal;
      data[at++] = t[0];
      data[at++] = t[1];
      GLImmediate.addRendererComponent(GLImmediate.TEXTURE0, 2, GLctx.FLOAT);
      // OpenGL clamps colours before it interpolates them, or after lighting when lit.
      var lit = GLEmulation.lightingEnabled;
      for (var i = 0; i < 4; i++) data[at++] = lit ? c[i] : Math.min(Math.max(c[i], 0), 1);
      GLImmediate.addRendererComponent(GLImmediate.COLOR, 4, GLctx.FLOAT);
      data[at++] = n[0];
      data[at++] = n[1];
      data[at++] = n[2];
      GLImmediate.addRendererComponent(GLImmediate.NORMAL, 3, GLctx.FLOAT);
      data[at++] = x;
      data[at++] = y;
      data[at++] = z;
      data[at++] = 1;
      GLImmediate.vertexCounter = at;
      GLImmediate.addRendererComponent(GLImmediate.VERTEX, 4, GLctx.FLOAT);
    },
  },

  glColor4f__deps: ['$QuillGl'],
  glColor4f: function(r, g, b, a) {
    QuillGl.color = [r, g, b, a];
    // Drawing outside glBegin/glEnd (arrays) takes the emulation's own current colour.
    var clamp = function(v) { return Math.min(Math.max(v, 0), 1); };
    GLImmediate.clientColor[0] = clamp(r);
    GLImmediate.clientColor[1] = clamp(g);
    GLImmediate.clientColor[2] = clamp(b);
    GLImmediate.clientColor[3] = clamp(a);
  },

  glNormal3f__deps: ['$QuillGl'],
  glNormal3f: function(x, y, z) {
    QuillGl.normal = [x, y, z];
  },
  glNormal3fv__deps: ['glNormal3f'],
  glNormal3fv: function(p) {
    _glNormal3f({{{ makeGetValue('p', '0', 'float') }}}, {{{ makeGetValue('p', '4', 'float') }}},
                {{{ makeGetValue('p', '8', 'float') }}});
  },

  glTexCoord2f__deps: ['$QuillGl'],
  glTexCoord2f: function(s, t) {
    QuillGl.texCoord = [s, t];
  },
  glTexCoord2i__deps: ['$QuillGl'],
  glTexCoord2i: function(s, t) {
    QuillGl.texCoord = [s, t];
  },

  glVertex3f__deps: ['$QuillGl'],
  glVertex3f: function(x, y, z) {
    QuillGl.emitVertex(x, y, z);
  },
  glVertex2f__deps: ['$QuillGl'],
  glVertex2f: function(x, y) {
    QuillGl.emitVertex(x, y, 0);
  },
  glVertex2i__deps: ['$QuillGl'],
  glVertex2i: function(x, y) {
    QuillGl.emitVertex(x, y, 0);
  },
  glVertex3fv__deps: ['$QuillGl'],
  glVertex3fv: function(p) {
    QuillGl.emitVertex({{{ makeGetValue('p', '0', 'float') }}}, {{{ makeGetValue('p', '4', 'float') }}},
                       {{{ makeGetValue('p', '8', 'float') }}});
  },

  glColorMaterial__deps: ['$QuillGl'],
  glColorMaterial: function(face, mode) {
    if (QuillGl.colorMaterialMode != mode) {
      QuillGl.colorMaterialMode = mode;
      QuillGl.shadersChanged();
    }
  },

  glLightModeli__deps: ['$QuillGl', 'glLightModelf'],
  glLightModeli: function(pname, param) {
    _glLightModelf(pname, param);
    QuillGl.shadersChanged();
  },

  glPushAttrib__deps: ['$QuillGl'],
  glPushAttrib: function(mask) {
    // Only the enable bits are kept; the intro pushes nothing else.
    QuillGl.attribStack.push(Object.assign({}, QuillGl.enabled));
  },

  glPopAttrib__deps: ['$QuillGl'],
  glPopAttrib: function() {
    var saved = QuillGl.attribStack.pop();
    if (!saved) return;
    for (var cap in QuillGl.enabled) {
      var was = saved[cap] || false;
      if (QuillGl.enabled[cap] !== was) (was ? _glEnable : _glDisable)(+cap);
    }
  },

  gluPerspective__deps: ['$GLImmediate'],
  gluPerspective: function(fov, aspect, near, far) {
    var m = GLImmediate.currentMatrix;
    GLImmediate.matricesModified = true;
    GLImmediate.matrixVersion[m] = (GLImmediate.matrixVersion[m] + 1) | 0;
    var projection = GLImmediate.matrixLib.mat4.perspective(fov, aspect, near, far);
    GLImmediate.matrixLib.mat4.multiply(GLImmediate.matrix[m], projection);
  },

  glReadPixels__deps: ['$emscriptenWebGLGetTexPixelData'],
  glReadPixels: function(x, y, width, height, format, type, pixels) {
    if (format == 0x1907 /* GL_RGB */ && type == 0x1401 /* GL_UNSIGNED_BYTE */) {
      // WebGL reads RGBA only: read that and drop the alpha, rows as GL_PACK_ALIGNMENT says.
      var rgba = new Uint8Array(width * height * 4);
      GLctx.readPixels(x, y, width, height, 0x1908 /* GL_RGBA */, type, rgba);
      var alignment = GLctx.getParameter(0x0D05 /* GL_PACK_ALIGNMENT */);
      var row = Math.ceil(width * 3 / alignment) * alignment;
      for (var j = 0; j < height; j++)
        for (var i = 0; i < width; i++)
          for (var k = 0; k < 3; k++) HEAPU8[pixels + j * row + i * 3 + k] = rgba[(j * width + i) * 4 + k];
      return;
    }
    var view = emscriptenWebGLGetTexPixelData(type, format, width, height, pixels, format);
    if (view) GLctx.readPixels(x, y, width, height, format, type, view);
  },

  glHint: function(target, mode) {
    // GL_PERSPECTIVE_CORRECTION_HINT to GL_FOG_HINT: WebGL always interpolates in perspective.
    if (target >= 0x0C50 && target <= 0x0C54) return;
    GLctx.hint(target, mode);
  },

  glShadeModel: function(mode) {
    if (mode != 0x1D01 /* GL_SMOOTH */) warnOnce('GL additions: only smooth shading is emulated');
  },

  glTexImage2D__deps: ['$emscriptenWebGLGetTexPixelData'],
  glTexImage2D: function(target, level, internalFormat, width, height, border, format, type, pixels) {
    // 1 to 4 components: luminance, luminance-alpha, RGB, RGBA.
    var formats = [0, 0x1909, 0x190A, 0x1907, 0x1908];
    if (internalFormat >= 1 && internalFormat <= 4) internalFormat = formats[internalFormat];
    var view = pixels ? emscriptenWebGLGetTexPixelData(type, format, width, height, pixels, internalFormat) : null;
    GLctx.texImage2D(target, level, internalFormat, width, height, border, format, type, view);
  },
});
